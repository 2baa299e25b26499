/*
 * Starts the snake game on Win32, passing on the instance and show command but not the command
 * line.
 */
#include "programs/Descriptions.h"
#include "win32/RunProgram.h"
#include "win32/SnakeMainFrm.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    return tivaro::win32::RunProgram<tivaro::win32::SnakeMainFrm>(instance, showCommand, tivaro::SnakeWindow());
}
