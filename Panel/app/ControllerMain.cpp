// Plovik_Controller: the window on the interface itself, over libusb and ALSA.
#include "Panel/app/CompositionRoot.h"
#include "Panel/app/ProgramMain.h"

int main(int argc, char** argv) { return shell::runProgram(argc, argv, shell::controllerServices); }
