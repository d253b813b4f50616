/*
 * Hands the command line to startup::run and returns its result as the exit code.
 */
#include "page/startup.h"

int main(int argc, char* argv[])
{
    return startup::run(argc, argv);
}
