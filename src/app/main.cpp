// quillory: the program's entry point.
#include "app/startup.h"

int main(int argc, char** argv) { return quillory::app::run(argc, argv); }
