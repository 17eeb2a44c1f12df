// Ready-made extreme callbacks for CComplexMat::StatisticsRow, StatisticsCol
// and StatisticsAll (exported).
//
// Statistics<Scope>_<Max|Min>_<Key>: for each selected row (Row), each
// selected column (Col) or the whole selection (All), the element whose key
// is strictly largest (Max) or smallest (Min); ties keep the first element
// in visiting order (columns within a row, rows within a column, rows outer
// and columns inner for All). The whole complex element is stored, never the
// key. Keys: R real part, I imaginary part, R_I the larger (Max) or smaller
// (Min) of the two parts, R_Abs and I_Abs their magnitudes, R_I_Abs the
// larger (Max) or smaller (Min) magnitude. When index is given it receives
// the column (Row scope), the row (Col scope) or row and column (All scope)
// of each chosen element, as indices of the matrix. Null ranges select the
// whole dimension. There is no StatisticsRow_Max_R.
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/dsp/ComplexMat.h"

#define VRX_STATISTICS_ROWCOL_CALLBACK(Name)                                                              \
  VRX_EXPORT void Name(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange, \
                       tagMATRIX_OPERATOR_RANGE* colRange, tagComplex* result, int* index);
#define VRX_STATISTICS_ALL_CALLBACK(Name)                                                                 \
  VRX_EXPORT void Name(const tagComplex* data, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange, \
                       tagMATRIX_OPERATOR_RANGE* colRange, tagComplex& result, int* index);

VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Max_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Max_R_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Max_R_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Max_I_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Max_R_I_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Min_R)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Min_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Min_R_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Min_R_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Min_I_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsRow_Min_R_I_Abs)

VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Max_R)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Max_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Max_R_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Max_R_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Max_I_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Max_R_I_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Min_R)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Min_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Min_R_I)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Min_R_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Min_I_Abs)
VRX_STATISTICS_ROWCOL_CALLBACK(StatisticsCol_Min_R_I_Abs)

VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Max_R)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Max_I)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Max_R_I)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Max_R_Abs)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Max_I_Abs)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Max_R_I_Abs)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Min_R)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Min_I)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Min_R_I)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Min_R_Abs)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Min_I_Abs)
VRX_STATISTICS_ALL_CALLBACK(StatisticsAll_Min_R_I_Abs)

#undef VRX_STATISTICS_ROWCOL_CALLBACK
#undef VRX_STATISTICS_ALL_CALLBACK
