// Writes COUNT lines "TAG <n>" through the program's log_line (APPDATA names the folder).
#include <string>

#include "log/log.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int count = std::stoi(argv[1]);
    for (int i = 0; i < count; ++i)
        velquin::log::log_line(std::string(argv[2]) + " " + std::to_string(i));
    return 0;
}
