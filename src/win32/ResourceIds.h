#pragma once
// Resource numbers shared by the programs' resource scripts and the Win32
// front end. Plain defines: resource compilers read this file too.
#define TIVARO_ICON_COG 1    /* the program file's icon: Explorer shows the first */
#define TIVARO_ICON_BLOCKS 2 /* the window's icon */
#define TIVARO_BITMAP_LOGO 101
#define TIVARO_BITMAP_START_GLYPH 102
#define TIVARO_BITMAP_PADLOCK_GLYPH 103
