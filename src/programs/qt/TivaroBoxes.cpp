/*
 * Starts the boxes game under Qt and returns RunProgram's exit code.
 */
#include "programs/Descriptions.h"
#include "qt/BoxesMainFrm.h"
#include "qt/RunProgram.h"

int main(int argc, char* argv[]) { return tivaro::RunProgram<tivaro::BoxesMainFrm>(argc, argv, tivaro::BoxesWindow()); }
