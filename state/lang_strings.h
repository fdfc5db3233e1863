#pragma once
// The message table: 2100 numbered text slots, built-in English, overlaid from a language file.
#include <QString>
#include <vector>

namespace state {

class LangStrings {
public:
    static constexpr int Num_Lang_Strings = 2100;

    LangStrings();  // every slot holds its built-in English text

    // Slot n's current text; empty for a slot outside 0 .. Num_Lang_Strings - 1.
    const QString& operator[](int n) const;
    QString text(int n) const { return (*this)[n]; }
    void set(int n, const QString& text);  // ignored outside the table
    void resetToEnglish();

    static const QString& builtIn(int n);

private:
    std::vector<QString> slots_;
};

} // namespace state
