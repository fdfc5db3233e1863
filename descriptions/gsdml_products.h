#pragma once
// What each product's GSDML file carries: identity, encoding, structural choices, texts, and where its
// module lengths and station name come from. A product with a PROFINET XML step is a row here.
#include "tables/pargen_keys.h"

#include <cstdint>
#include <optional>
#include <span>

namespace descriptions {

// Where the module lengths come from.
enum class LengthSource {
    ParGenKeys,  // two ParGen.xml keys (or a constant output)
    J1939,       // sums over the J1939 frame tables
    Nmea2000,    // sums over the NMEA 2000 frame tables
    Dmx,         // by DMX_TYPE
};

// How an empty station name is replaced.
enum class StationRule {
    NotRead,     // the products using the reader write "SERIAL"
    Blank,       // empty after trimming blanks
    Empty,       // empty only; blanks are kept
};

struct GsdmlReader {
    const char* name;  // Read_GSDML_Data_nnn
    LengthSource source;
    // The ParGen.xml keys of the module's lengths (none for the frame-table sums); their build default
    // is the file's for a missing key.
    std::optional<tables::pargen::Key> inKey;
    std::optional<tables::pargen::Key> outKey;  // none: the output length is always fixedOut
    int32_t fixedOut;
    int32_t missingIn;  // lengths when ParGen.xml does not exist
    int32_t missingOut;
    bool inZeroToOne;
    StationRule station;
    const char* stationDefault;
};

// The attributes the document varies by writer.
struct GsdmlLayout {
    const char* subslot1;       // SubslotNumber of IDT_SUBSLOT_1
    bool smallIoConfig;         // IOConfigData 250 / 250 without MaxDataLength
    bool allowedInSlots;        // ModuleItemRef with AllowedInSlots rather than FixedInSlots
    bool numberOfAr;            // ApplicationRelations NumberOfAR "2"
    const char* reductionRatio;
    const char* moduleIdent;    // ModuleIdentNumber of IDM_1
    bool fourTexts;             // IDT_Input / IDT_Output with the submodule 2 texts
};

// The product texts of the external text list, in the list's order.
struct GsdmlTexts {
    const char* NAME_DAP1;
    const char* INFO_DAP1;
    const char* INFO_M1;
    const char* NAME_FAP;
    const char* INFO_FAP;
    const char* NAME_M_PB1;
    const char* INFO_M_PB1;
    const char* NAME_S_PB1;
    const char* INFO_S_PB1;
    const char* PB_Input;
    const char* PB_InputBit0;
};

struct GsdmlProduct {
    int index;
    const char* writer;  // Write_GSDML_nnn
    const GsdmlReader* reader;
    const char* productFamily;
    const char* orderNumber;
    bool serialStation;      // "SERIAL" in place of the project's station name
    const char* encoding;    // declared; the bytes are UTF-8 in every case
    bool byteOrderMark;
    const GsdmlLayout* layout;
    const GsdmlTexts* texts;
    const char* oemVendor;   // vendor name and brand of an OEM edition; nullptr: the maker's
    bool splitModules;       // more than 1024 bytes go into a second module
};

std::span<const GsdmlProduct> gsdmlProducts();
// nullptr for a product without a PROFINET XML step.
const GsdmlProduct* gsdmlProduct(int productIndex);

} // namespace descriptions
