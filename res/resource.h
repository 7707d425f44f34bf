// Symbols of the launcher's resources: the ids that res/launcher.rc gives
// its images, dialog templates, controls, strings and icon, and that the
// program's code uses to find them. Shared by the resource script and the
// program; nothing else goes in here.
#pragma once

// Images, custom resource type "PNG". There are no images 178 to 180.
#define IDB_BACKGROUND 162
#define IDB_FORUM_HOVER 163
#define IDB_FORUM_NORMAL 164
#define IDB_GUIDE_HOVER 165
#define IDB_GUIDE_NORMAL 166
#define IDB_SERVICE_HOVER 167
#define IDB_SERVICE_NORMAL 168
#define IDB_HOME_HOVER 169
#define IDB_HOME_NORMAL 170
#define IDB_CLOSE_PRESSED 171
#define IDB_CLOSE_HOVER 172
#define IDB_CLOSE_NORMAL 173
#define IDB_FORUM_PRESSED 174
#define IDB_GUIDE_PRESSED 175
#define IDB_SERVICE_PRESSED 176
#define IDB_HOME_PRESSED 177
#define IDB_MIN_PRESSED 181
#define IDB_MIN_HOVER 182
#define IDB_MIN_NORMAL 183

// Dialog templates.
#define IDD_LOGIN_FORE_DIALOG 102
#define IDD_BACK_DIALOG 104

// Controls of the overlay dialog (1004 is not used).
#define IDC_BTN_HOME 1000
#define IDC_BTN_GUIDE 1001
#define IDC_BTN_SERVICE 1002
#define IDC_BTN_FORUM 1003
#define IDC_BTN_CLOSE 1005
#define IDC_BROWSER 1006
#define IDC_BTN_MIN 1007

// Strings.
#define IDS_EXIT_CAPTION 1
#define IDS_EXIT_CONFIRM 131
// The buttons' names, which their images show as pictures: what assistive
// technologies read.
#define IDS_BTN_HOME 140
#define IDS_BTN_GUIDE 141
#define IDS_BTN_FORUM 142
#define IDS_BTN_SERVICE 143
#define IDS_BTN_MIN 144
#define IDS_BTN_CLOSE 145
// 150-169: the texts of the pages the platform shows in the browser panel
// in place of a page it could not show (its own, as a system's own dialogs
// are), in the program's language. The program itself uses none of them.
#define IDS_PAGE_REFUSED 150
#define IDS_PAGE_UNREACHABLE 151
#define IDS_PAGE_NOT_FOUND 152
#define IDS_PAGE_TIMED_OUT 153
#define IDS_PAGE_CERTIFICATE 154
#define IDS_PAGE_OTHER 155
#define IDS_PAGE_CRASHED 156
#define IDS_PAGE_RETRY 157
#define IDS_PAGE_LOADING 158
#define IDS_PAGE_RETRIES_ITSELF 159

// The application icon.
#define IDR_MAINFRAME 128
