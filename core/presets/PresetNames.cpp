/*
 * Turns a preset's index and category code into an "Adjective Noun" name: two hashed mixes of the
 * pair each choose one entry from a word table, with no random stream involved.
 */
#include "core/presets/PresetNames.h"

#include "core/dsp/HashRandom.h"

#include <cstdint>

const char* const adjectiveWords[kNumAdjectiveWords] = {
    "Tung", "V\xc3\xa5t", "Kall", "Rostig", "Svart", "Djup", "Smord", "Het", "Gr\xc3\xa5", "Blank", "Sliten", "R\xc3\xa5", "T\xc3\xa4t", "M\xc3\xb6rk", "Ljus", "Snabb", "L\xc3\xa5ng", "Kort", "Bred", "Smal", "Mjuk", "H\xc3\xa5rd", "Sjuk", "Fet", "Tr\xc3\xb6tt", "Vaken", "Nattlig", "Isig", "\xc3\x85ngande", "Dammig"
};

const char* const nounWords[kNumNounWords] = {
    "Velkor", "Kolv", "Ventil", "Smedja", "Kedja", "Valsverk", "\xc3\x85nga", "V\xc3\xa4gg", "Golv", "Hall", "R\xc3\xb6r", "Nit", "Bult", "Lager", "Drivaxel", "Remskiva", "Press", "Svets", "Gnista", "Spole", "Kondensor", "Kompressor", "Fl\xc3\xa4kt", "Kran", "Dimma", "Puls", "Signal", "K\xc3\xa4rna", "Hamn", "Kaj", "Dykare", "Skrov", "Propeller", "Fyr", "Tunnel", "Schakt"
};

juce::String makePresetName (int index, int categoryCode)
{
    // Unsigned 32-bit throughout: the products are meant to wrap.
    const auto i = (uint32_t) index;
    const auto code = (uint32_t) categoryCode;

    // Different multipliers, with the code tripled in the second, give each pick its own mix; for
    // index 5 and code 2 the inputs are 39597 and 523651.
    const auto h1 = kx::hashMix (i * 7919u + code);
    const auto h2 = kx::hashMix (i * 104729u + code * 3u);

    // The modulo keeps each pick inside its table: adjective h1 % 30, noun (h2 + index) % 36.
    return juce::String::fromUTF8 (adjectiveWords[h1 % (uint32_t) kNumAdjectiveWords])
           + " "
           + juce::String::fromUTF8 (nounWords[(h2 + i) % (uint32_t) kNumNounWords]);
}
