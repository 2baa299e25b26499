/*
 * Starts the snake game under Qt and returns RunProgram's exit code.
 */
#include "programs/Descriptions.h"
#include "qt/RunProgram.h"
#include "qt/SnakeMainFrm.h"

int main(int argc, char* argv[]) { return tivaro::RunProgram<tivaro::SnakeMainFrm>(argc, argv, tivaro::SnakeWindow()); }
