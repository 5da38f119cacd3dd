#pragma once
// cmd's quoting: which texts need double quotes on a line that cmd.exe reads
// (a batch file's line, or what follows "cmd /c"), and how they are quoted.
// One rule for the composed commands, the update script and the command line
// that starts a batch file.
//
// cmd reads & | < > as operators and ^ as its escape outside quotes, and a
// blank ends a word. Two kinds of word then differ:
// - an argument of a program, which the program splits itself by the rules
//   of Windows programs: it needs quotes for what cmd or that splitting reads
//   (blanks, line ends, operators, a double quote), and nothing else;
// - a word of cmd's own commands (del, ren, start, if exist) and the path
//   after "cmd /c": cmd splits these itself, and its help lists the further
//   characters that make a file name need quotes there: ( ) [ ] { } = ; ! '
//   + , ` ~.
#include <string>
#include <string_view>

namespace text::cmd {

// The operators outside quotes; a caret before one makes it a character.
inline constexpr std::string_view kOperators = "&|<>^";

// Whether a program's argument needs quotes on cmd's line: it holds a blank,
// a line end, a double quote or an operator. Texts are GBK, read by code page
// 936's characters (gbk.h): a trail byte is no operator.
bool argumentNeedsQuotes(std::string_view value);

// The inside of a double-quoted argument as a Windows program splits its
// command line: a quote becomes \", and backslashes are doubled where a quote
// follows them (`closingQuoteFollows`: the closing quote comes right after
// the value). What cmd itself reads (per cent signs, carets) is not escaped.
std::string quotedArgumentInside(std::string_view value, bool closingQuoteFollows);

// The argument as a program receives it through cmd: unchanged when it needs
// no quotes, else in double quotes with its inside quoted as above.
std::string quotedArgument(std::string_view value);

// Whether a word of cmd's own commands needs quotes: it holds a blank, an
// operator or one of the file name's special characters. Byte by byte, so a
// trail byte equal to one of them quotes the word too: the quotes are then
// needless but harmless, and the word is safe in whatever code page the
// console reads it.
bool wordNeedsQuotes(std::string_view word);

// A path or name as one word of a line inside a batch file: per cent signs
// doubled ("%%" is one there), and the whole in double quotes when it needs
// them or is empty. File names hold no double quote.
std::string batchWord(std::string_view word);

}  // namespace text::cmd
