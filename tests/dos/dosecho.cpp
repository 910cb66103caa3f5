// Test helper started by the command interpreter: records what it was given.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* out = std::getenv("DOSECHO_OUT");
    int code = 0;
    if (out) {
        if (FILE* f = std::fopen(out, "w")) {
            char cwd[4096] = "";
            if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
            const char* drives = std::getenv("GLIMT_DRIVES");
            std::fprintf(f, "cwd=%s\ndrives=%s\n", cwd, drives ? drives : "");
            for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
            std::fclose(f);
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "code=", 5) == 0) code = std::atoi(argv[i] + 5);
        // Ctrl-C typed while we run reaches the whole process group, our parent included.
        if (std::strcmp(argv[i], "interrupt-parent") == 0) kill(getppid(), SIGINT);
    }
    return code;
}
