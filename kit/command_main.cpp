// The main of one old command name, built only into the build tree: KIT_COMMAND is the function.
#include "commands.hpp"
int main(int argc, char** argv) {
    return KIT_COMMAND(argc, argv);
}
