#pragma once
// The checks of the communication settings before they are saved. They read the controls only,
// stop at the first bad field and tell which message to show.
#include "settings/pargen_model.h"
#include "state/lang_strings.h"

#include <functional>
#include <optional>
#include <string>

namespace settings {

struct CheckInputs {
    ControlReader read;                                  // control values in the model's form
    std::function<bool(const std::string&)> visible;     // a control's own visibility flag
    int Num_CAN_Polls = 0;
    int Num_Modbus_Polls = 0;
};

struct CheckFailure {
    int text = 0;                 // message-table slot
    std::optional<int> value;     // appended to the text (or put in place of "%d")
    bool operator==(const CheckFailure&) const = default;
};

// None when every check of the product passes.
std::optional<CheckFailure> checkSettings(int productIndex, const CheckInputs& in);

// The box text: slot `text` with the value appended, or in place of "%d" where the text has one.
QString failureMessage(const CheckFailure& failure, const state::LangStrings& texts);

// True when every character is 0-9, A-F or a-f (also for an empty text).
bool check_Hex_Privacy_Pass(const QString& text);

} // namespace settings
