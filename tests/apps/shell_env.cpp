// The temporary home of the shell tests, compiled into this test program too.
#include "shell/shell_env.cpp"
