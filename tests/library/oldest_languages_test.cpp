// The C program of oldest_languages_test.c, built as C++98: the C header
// must serve every C++ since, not only the C++20 of the libraries.
#include "oldest_languages_test.c"
