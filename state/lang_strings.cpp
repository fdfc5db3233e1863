/*
 * Keeps one string per slot and bounds-checks both reads and writes.
 */
#include "state/lang_strings.h"

namespace state {

LangStrings::LangStrings()
{
    resetToEnglish();
}

const QString& LangStrings::operator[](int n) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const QString empty;
    return n >= 0 && n < Num_Lang_Strings ? slots_[size_t(n)] : empty;
}

void LangStrings::set(int n, const QString& text)
{
    if (n >= 0 && n < Num_Lang_Strings) slots_[size_t(n)] = text;
}

void LangStrings::resetToEnglish()
{
    slots_.assign(Num_Lang_Strings, QString());
    for (int n = 0; n < Num_Lang_Strings; ++n) slots_[size_t(n)] = builtIn(n);
}

} // namespace state
