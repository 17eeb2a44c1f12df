/*
 * Gives the replay callbacks neutral bodies: the notifications do nothing, and the two that answer
 * a value return one that leaves the device's normal replay unchanged.
 */
#include "procyra/device/FileRadarDataSource.h"

// Defined here so that they are part of the library's interface.
IFileRadarDataSource::IFileRadarDataSource() = default;
IFileRadarDataSource::IFileRadarDataSource(const IFileRadarDataSource&) = default;
IFileRadarDataSource& IFileRadarDataSource::operator=(const IFileRadarDataSource&) = default;
IFileRadarDataSource::~IFileRadarDataSource() = default;
void IFileRadarDataSource::OnFileRadarReadStart(uint64_t) {}
void IFileRadarDataSource::OnFileRadarReadLoopStart(uint64_t) {}
void IFileRadarDataSource::OnFileRadarReadEnd(uint64_t) {}
// 0 leaves list untouched and sends the device to its own folder.
int IFileRadarDataSource::OnFileRadarGetFileList(CPtrCtrl*, uint64_t) { return 0; }
void IFileRadarDataSource::OnFileRadarReleaseFileList(CPtrCtrl*, uint64_t) {}
// 1 because 0 would skip the file; path and offset stay as passed in.
int IFileRadarDataSource::OnFileRadarReadFileStart(wchar_t*, int*, uint64_t) { return 1; }
void IFileRadarDataSource::OnFileRadarReadFileEnd(const wchar_t*, uint64_t) {}
void IFileRadarDataSource::OnFileRadarReadProcess(double, double, uint64_t) {}
