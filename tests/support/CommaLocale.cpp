/*
 * Compiles a de_DE UTF-8 locale with localedef into the temporary folder and switches the whole
 * process to it. LOCPATH is pointed at that folder before the constructor body runs, and the
 * locale in use beforehand is saved so that the destructor can restore it.
 */
#include "tests/support/CommaLocale.h"

#include <clocale>
#include <cstdlib>

namespace ventoral::testing {

CommaLocale::CommaLocale() : locpath_("LOCPATH", folder_.path()) {
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder_.path() + "/" + name + "' >/dev/null 2>&1";
    // localedef warns (exit 1) on some harmless definitions; the folder tells whether it wrote.
    const int status = std::system(command.c_str());
    if (const char* current = std::setlocale(LC_ALL, nullptr)) {
        previous_ = current;
    }
    // localedef's exit status alone does not decide success; setlocale failing does.
    if (std::setlocale(LC_ALL, name) == nullptr) {
        problem_ = "localedef (exit status " + std::to_string(status) + ") gave no usable " + name +
                   " (is Debian's locales package installed?)";
        return;
    }
    active_ = true;
}

CommaLocale::~CommaLocale() {
    // No locale was saved when setlocale reported none, so the destructor falls back to "C".
    std::setlocale(LC_ALL, previous_.empty() ? "C" : previous_.c_str());
}

} // namespace ventoral::testing
