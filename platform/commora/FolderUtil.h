// Listing the files of a folder.
#pragma once

#include "commora/CommoraExport.h"

class CPtrCtrl;

// Appends to list the full paths (folder, '/', name) of the regular files
// directly inside folder whose names end with one of the extensions in
// filter, a ';'-separated text such as L".dat;.gz" compared ignoring ASCII
// case (null or empty: every file). Subfolders are not entered; the order
// is the folder's own (callers sort). Each path is a new wchar_t array that
// the caller gives back with FreeFileListW.
// Answers the number of paths appended, or -1 when the folder cannot be
// read (missing, not a folder, no permission); the list is then unchanged.
COMMORA_API int GetLocalFolderFileListW(const wchar_t* folder, const wchar_t* filter, CPtrCtrl* list);

// Frees every path of a list filled by GetLocalFolderFileListW and
// empties the list.
COMMORA_API void FreeFileListW(CPtrCtrl* list);
