#pragma once
// The entry both programs share: application, single instance, translations, then the
// shell on the services the program's composition root chose.
#include "Panel/app/ShellServices.h"

#include <functional>

namespace shell {

// Runs the program to its end and returns its exit status. The services are made
// after the application object exists.
int runProgram(int argc, char** argv, const std::function<ShellServices()>& makeServices);

}  // namespace shell
