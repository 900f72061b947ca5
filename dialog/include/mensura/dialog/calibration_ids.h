// Control ids of the calibration dialog's template 355.
#pragma once

// The message map, data exchange and GetDlgItem calls reach the dialog's controls through these
// numbers, so each must equal the one in the template.
constexpr int IDD_CALIBRATION = 355;
constexpr int IDC_CONFIRM = 1003;
constexpr int IDC_CALIBRATION_NAME = 1012;
constexpr int IDC_NUMERIC_VALUE = 1013;
constexpr int IDC_SELECT_REGION = 1014;
constexpr int IDC_ADD_RECORD = 1015;
constexpr int IDC_VIEW_FRAME = 1017;
constexpr int IDC_IMPORT_RECORDS = 1019;
constexpr int IDC_DELETE_RECORD = 1020;
constexpr int IDC_RECORD_LIST = 1021;
constexpr int IDC_LOAD_IMAGE = 1026;
constexpr int IDC_GET_CIRCLE_CENTER = 1041;
constexpr int IDC_CELL_EDIT = 1042;
constexpr int IDC_UNUSED_EDIT = 1044;
constexpr int IDC_NUMERIC_CHECK = 20000;
// An icon resource, not a control, so sharing 20000 with the check box causes no clash.
constexpr int IDI_VIEW_ICON = 20000;

// The automatic detection (extended export only): its button in the
// calibration dialog, created at run time, and its dialog, template 356.
constexpr int IDC_AUTO_DETECT = 1050;
constexpr int IDD_GRID_DETECT = 356;
constexpr int IDC_GRID_COLUMNS = 1051;
constexpr int IDC_GRID_ROWS = 1052;
constexpr int IDC_GRID_PITCH_X = 1053;
constexpr int IDC_GRID_PITCH_Y = 1054;
