#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The gate outside XML text passes before the framework's parser sees it: a host's saved state,
    a user preset file and the settings files. That parser expands entities without bound (a
    self-referring entity recurses until the stack is gone), recurses once per nested element,
    reads past the end of the text on a cut "&#x" reference and loops for ever on a processing
    instruction followed by text, so text that could do any of that is refused here, in time linear
    in its size. Any thread; nothing is shared. */
namespace xmlgate
{

/** A state this instrument writes is about 10 KiB (156 PARAM elements and nine names), so a quarter
    of a megabyte leaves room for long names and foreign additions while keeping the parser's worst
    case (character references, whose cost grows with their count squared) well under a tenth of a
    second. The parser's stack use follows the depth below, not the size. */
constexpr size_t kMaxTextBytes = 256 * 1024;

/** A preset file may start with a UTF-8 byte-order mark, which is not counted as text. */
constexpr size_t kMaxFileBytes = kMaxTextBytes + 3;

/** PropertiesFile first parses only this many bytes of a settings file (a byte-order mark
    included), with a nul appended, to see the root's name before it parses the whole file. That
    look reads the prolog and the root's start tag, and on a character cut at its end the parser
    steps past the nul into memory that is not the file's. The framework writes a short prolog and a
    bare start tag, so a file it wrote always fits. */
constexpr size_t kSettingsFirstLookBytes = 8192;

/** A written state nests two deep (VELKOR > PARAM); foreign children a level further are still
    applied. The parser's stack use grows with this depth only. */
constexpr int kMaxDepth = 8;

/** A written state's root carries ten attributes and each PARAM two. Each attribute costs the
    tree made from the element a search through the ones before it. */
constexpr int kMaxAttributes = 64;

/** A written state uses fourteen distinct element and attribute names; every new one enters the
    framework's global identifier pool, so this bounds what one restore can add to it. */
constexpr int kMaxNames = 256;

/** True when the text is well-formed UTF-8 no longer than kMaxTextBytes, holds no "<!DOCTYPE" or
    "<!ENTITY", uses only the five predefined and the numeric character references (of characters
    only: no nul, surrogate or number beyond U+10FFFF), has no processing instruction inside an
    element, no element nests deeper than kMaxDepth or has more than kMaxAttributes attributes,
    no tag holds a character beyond ASCII outside its quoted values, and at most kMaxNames distinct
    element and attribute names occur. The verdict is the same in every locale. The depth
    is counted the way the framework's parser walks the text: comments, CDATA, "<?...?>" and quoted
    attribute values are skipped. */
bool admits (const juce::String& text);

/** The root element of a host's saved state as AudioProcessor::copyXmlToBinary frames it ("VC2!",
    a 32-bit little-endian length, then the text), or nullptr when the frame is wrong or the gate
    refuses the text. */
std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, size_t size);

/** The root element of a preset file's bytes (a leading UTF-8 byte-order mark skipped), or nullptr
    when the file is longer than kMaxFileBytes or the gate refuses the text. */
std::unique_ptr<juce::XmlElement> parsePresetFile (const void* data, size_t size);

/** Reads a file's bytes whole, or returns false when it is not a plain file (a FIFO or a device
    would block or never end), is longer than kMaxFileBytes or cannot be read. */
bool readFile (const juce::File& file, juce::MemoryBlock& data);

/** The root element of a file's bytes (readFile) as parsePresetFile takes them, or nullptr. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

/** The root element of a settings file the framework's PropertiesFile keeps as XML (PROPERTIES
    holding VALUE elements), or nullptr when parseFile refuses it, its prolog and root start tag do
    not end within kSettingsFirstLookBytes, or the gate refuses one of its values. The framework
    parses a stored value as XML once more, unchecked: the audio set-up as the standalone
    application starts, and every value as the file is saved. So each value, taken as the
    framework's loader takes it (the first child element written on a single line, or else the
    "val" attribute), must pass admits whenever the parser would read markup from it; text the
    parser gives up on before any element (a path with '&', a number, base64) is kept as it is. */
std::unique_ptr<juce::XmlElement> parseSettingsFile (const juce::File& file);

} // namespace xmlgate
