#include <cstdio>

int main() {
    std::fputs("Velquin: the window is not built yet.\n", stderr);
    return 0;
}
