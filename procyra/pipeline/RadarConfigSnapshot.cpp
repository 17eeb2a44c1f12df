/*
 * Renders the data-saving settings of a parameter record as sectioned key = value text in the
 * caller's string.
 */
#include "procyra/pipeline/RadarConfigSnapshot.h"

#include "procyra/parameter/RadarParameter.h"

int RadarConfigSnapshot_Render(CBaseStringA* out, const tagRADARPARAMETER* param) {
  // A null argument gives 0 and leaves out untouched.
  if (!out || !param) return 0;
  const tagRADAR_DATASAVE_INFO& save = param->DATASAVE;
  // Must stay first: Format replaces the old text, the calls below append.
  out->Format("[VERSION]\r\nVer=1.1.6\r\n\r\n");
  out->AppendFormat("[DATASAVE]\r\n");
  out->AppendFormat("SaveData = %d\r\n", save.SaveData);
  out->AppendFormat("SaveChannelData = %d\r\n", save.SaveChannelData);
  out->AppendFormat("UseOverrideMode = %d\r\n", save.UseOverrideMode);
  out->AppendFormat("CompressData = %d\r\n", save.CompressData);
  out->AppendFormat("FileNameUseSystemTime = %d\r\n", save.FileNameUseSystemTime);
  out->AppendFormat("DataSizeLimitMB = %d\r\n", save.DataSizeLimitMB);
  out->AppendFormat("DataCountLimit = %d\r\n", save.DataCountLimit);
  // The UTF-8 temporary lives until this statement ends, so its pointer stays valid for the call.
  out->AppendFormat("DataPath = %s\r\n\r\n", WideToUtf8(save.DataPath).c_str());
  return 1;
}
