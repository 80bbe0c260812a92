// The main of one old command name, built only into the build tree: KIT_COMMAND is the function,
// which speaks as `treekit SUB` whichever name started it.
#include "commands.hpp"
int main(int argc, char** argv) {
    return KIT_COMMAND(argc, argv);
}
