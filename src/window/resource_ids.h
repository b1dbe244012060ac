// Ids shared by the resource script and the window: menus and controls in one list.
#pragma once

#define IDR_MAIN_MENU 100

#define ID_MNU_OPT_UPGRADE 1001
#define ID_MNU_OPT_DOWNGRADE 1002
#define ID_MNU_OPT_SHORTCUT 1003
#define ID_MNU_HELP_CONTENTS 1004
#define ID_MNU_HELP_VERSION 1005

#define ID_LBL_HELP 2001
#define ID_LBL_DRIVE 2002
#define ID_DRIVE1 2003
#define ID_LBL_DIR1 2004
#define ID_DIR1 2005
#define ID_LBL_FILELIST1 2006
#define ID_FILELIST1 2007
#define ID_LBL0 2008
#define ID_LBL1 2009
#define ID_CMD_CANCEL 2010
#define ID_PIC_FILEOPEN 2011
#define ID_LBL_POINTOPEN 2012
#define ID_LBL_OPENFILENAME 2013
#define ID_CMD_OPENOK 2014
#define ID_CMD_OPENCANCEL 2015
#define ID_CMD_OPENBACK 2016
#define ID_PRG_COPY 2017
