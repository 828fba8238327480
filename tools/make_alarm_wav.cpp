// Placeholder: writes an empty file until the tone generator lands.
#include <cstdio>
int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    FILE *f = std::fopen(argv[1], "wb");
    return f && std::fclose(f) == 0 ? 0 : 1;
}
