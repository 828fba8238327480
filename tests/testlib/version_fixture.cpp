// A program file that carries a version record, for the version tests.
#include "platform/VersionRecord.h"
#define EXPAND(...) TIDE_VERSION_RECORD(__VA_ARGS__)
EXPAND(FIX_V)
int main() { return 0; }
