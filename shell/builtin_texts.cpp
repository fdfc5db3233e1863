#include "shell/lang_strings.h"

namespace shell {

// The built-in English texts by slot; filled in with the message table.
const QString& LangStrings::builtIn(int)
{
    static const QString empty;
    return empty;
}

} // namespace shell
