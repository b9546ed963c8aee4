// dialmir-book: checks Dialmir's books and moves their entries to and from vCard and CSV.

#include "tool/cli.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return phonebook::tool::Run(args, std::cin, std::cout, std::cerr, DIALMIR_BOOK_VERSION);
}
