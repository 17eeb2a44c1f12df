// Default board profiles: each fills a record with a known-good set-up for
// one board. Every profile runs VRX_Interface_RadarParameter_Init first,
// sets its fields, writes the same wave settings into all four wave
// records (WaveCount stays 1) and, all but the Peridot profile, finishes
// with VRX_Interface_RadarParameter_UpdateSampleSpeedInfo. Profiles do not
// normalise and generate no register lists.
//
// Frequencies are in MHz. A chipCount is kept within 1..4 and a
// frontEndCount within 0..2, the counts the record holds. None reports
// failure; a null record is ignored.
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarParameter.h"

// Lets a caller load the default settings of a named board into a record it owns. The caller picks
// the function for its board and passes only what that board leaves open: the band, the chip
// count, the TX mask, the package or a baud rate. Functions without frequency arguments use a
// fixed band. Own adjustments belong after the call, since the profile writes over the fields it
// sets, and a second profile on the same record does the same to the first.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_KTA2207(tagRADARPARAMETER* p, double fStartMHz,
                                                                          double fStopMHz);
// Fixed band, 24025 to 24240 MHz, one Garnet D chip. Selects RADAR_DATA_2DFFT_PEAK, where the
// other Garnet D profiles choose first-FFT or raw data.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_PT03(tagRADARPARAMETER* p);
// Same fixed band as ZORA_PT03, but with 64 chirps instead of 32 and first-FFT data.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_414Max(tagRADARPARAMETER* p);
// For a board behind a USB adapter with UART output; the baud rate is fixed at 500000 for every
// chip slot.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_KWSoc(tagRADARPARAMETER* p, double fStartMHz,
                                                                        double fStopMHz);
// Fixed band, 24005 to 24245 MHz, with two receive channels and an SPI clock of 10 MHz.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ZORP308T(tagRADARPARAMETER* p);
// The Garnet D form, with a fixed band of 24015 to 24245 MHz. The GarnetE_JNRT68 profile takes its
// band from the caller instead.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_JNRT68(tagRADARPARAMETER* p);
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_PLW0412(tagRADARPARAMETER* p, double fStartMHz,
                                                                          double fStopMHz);
// The only Garnet D profile with a fixed count of two chips. It uses 128 chirps over 24000 to
// 24250 MHz.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ZMR(tagRADARPARAMETER* p);
// Selects raw data. With chipCount 2 it also turns on a receive remap that swaps the first two
// channels.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(tagRADARPARAMETER* p, double fStartMHz,
                                                                                double fStopMHz, int chipCount);
// Selects first-FFT data over the serial source and sets every angle pair's spacing to 2.5.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ANVIL(tagRADARPARAMETER* p, double fStartMHz,
                                                                                double fStopMHz, int chipCount);
// packageType is stored in the record, but power and gain are the normal-package defaults of
// chipType. The IIR setting is 1 for any chip count.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(tagRADARPARAMETER* p,
                                                                                eRADAR_CHIP_TYPE chipType,
                                                                                eRADAR_PACKAGE_TYPE packageType,
                                                                                double fStartMHz, double fStopMHz,
                                                                                int chipCount);
// Unlike the TALON form, sets IIR to 0 from two chips up.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_ANVIL(tagRADARPARAMETER* p,
                                                                                eRADAR_CHIP_TYPE chipType,
                                                                                eRADAR_PACKAGE_TYPE packageType,
                                                                                double fStartMHz, double fStopMHz,
                                                                                int chipCount);
// Always one chip, so there is no count to pass; the SPI clock is 50/3 MHz.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(tagRADARPARAMETER* p,
                                                                                 eRADAR_CHIP_TYPE chipType,
                                                                                 eRADAR_PACKAGE_TYPE packageType,
                                                                                 double fStartMHz, double fStopMHz);
// Chip type and package are fixed, RADAR_CHIP_GARNET_EH and RADAR_PACKAGE_AIP, and the peripheral
// baud rate is set to 921600.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_HXD482C(tagRADARPARAMETER* p,
                                                                                  double fStartMHz, double fStopMHz);
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_TALON_Raw(tagRADARPARAMETER* p,
                                                                                   double fStartMHz, double fStopMHz);
// Outputs 64 first-FFT columns where the raw profile has 256.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXIV_HASFFT(tagRADARPARAMETER* p, double fStartMHz,
                                                                                double fStopMHz);
// txChannelBits decides the frame length, 32 chirps for each bit set: mask 1 gives 32, mask 3
// gives 64. A mask of 0 gives a frame of no chirps.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_TALON(tagRADARPARAMETER* p, double fStartMHz,
                                                                              double fStopMHz, int txChannelBits);
// Sets the same values as the TALON form except for the source, which is serial.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_ANVIL(tagRADARPARAMETER* p, double fStartMHz,
                                                                              double fStopMHz, int txChannelBits);
// Both configuration and data use UART here. baudRate is stored unchecked for every chip slot and
// for the peripheral device.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_DaughterBoard(tagRADARPARAMETER* p,
                                                                                      double fStartMHz,
                                                                                      double fStopMHz,
                                                                                      int txChannelBits, int baudRate);
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Raw(tagRADARPARAMETER* p, double fStartMHz,
                                                                              double fStopMHz, int chipCount);
// Differs from the raw form only in the data type it selects.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_FFT(tagRADARPARAMETER* p, double fStartMHz,
                                                                              double fStopMHz, int chipCount);
// frontEndCount is the number of Tourmaline entries to fill, each with all channels enabled, gain
// 21 and phase 0. Entries past the count are not written.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_Tourmaline(tagRADARPARAMETER* p,
                                                                                     double fStartMHz,
                                                                                     double fStopMHz, int chipCount,
                                                                                     int frontEndCount);
// A frame has 64 chirps with chipCount 1 and 96 with 2. Also sets Blackman and Hamming windows for
// the first and second FFT.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_ANVIL_SPI(tagRADARPARAMETER* p,
                                                                                    double fStartMHz, double fStopMHz,
                                                                                    int chipCount);
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_SPI(tagRADARPARAMETER* p,
                                                                                    double fStartMHz, double fStopMHz,
                                                                                    int chipCount);
// Takes 1024 samples per chirp over LVDS instead of 256 over SPI.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(tagRADARPARAMETER* p,
                                                                                     double fStartMHz,
                                                                                     double fStopMHz, int chipCount);
// Uses the same wave settings as QuartzB_TALON_SPI, but leaves the angle pairs alone and sets
// transmit power 9 in the wave records.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_QuartzC_TALON_Test(tagRADARPARAMETER* p,
                                                                                     double fStartMHz,
                                                                                     double fStopMHz, int chipCount);
// One chip and one chirp of 2048 samples. Changing the wave times afterwards does not refresh
// derived values unless the caller runs the update itself.
VRX_C_EXPORT void VRX_Interface_RadarParameter_SetDefaultProfile_Peridot_TALON_Raw(tagRADARPARAMETER* p,
                                                                                    double fStartMHz,
                                                                                    double fStopMHz);
