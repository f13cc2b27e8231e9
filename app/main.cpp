/*
 * Hands the arguments to RunPelmar, whose result becomes the exit code.
 */
#include "app/pelmar.h"

int main(int argc, char** argv)
{
    return RunPelmar(argc, argv);
}
