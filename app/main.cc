// Muxbrisk: the program starts here and never returns.
#include "app/program.h"

int main() { rt::runApplication(app::muxbriskProgram()); }
