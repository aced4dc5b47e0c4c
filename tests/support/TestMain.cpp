// The main() of every test program; a test folder that needs its own main() simply defines
// one and this file is then not linked in.
#include "support/QtApp.h"

int main(int argc, char** argv)
{
    return test::runAllTests(argc, argv);
}
