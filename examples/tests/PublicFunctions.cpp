/*
 * Reads a header's text and lists the public functions it declares, and lists the installed
 * headers to read. The text is stripped of comments, preprocessor lines and literal contents, then
 * split into tokens. HeaderScan walks the tokens once, keeping a stack of scopes and the statement
 * of tokens gathered since the last ";", "{" or "}". When a "(" follows a statement in a public
 * scope, the word before it names a function; that function is recorded with its enclosing class
 * names and its noexcept state, and the scan jumps past its declaration.
 */
#include "PublicFunctions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

namespace RoadTest {

namespace {

// The text without comments, preprocessor lines and the contents of literals.
std::string withoutCommentsAndLiterals(const std::string& text)
{
    std::string kept;
    // True while only whitespace has come since the last newline, so a "#" counts as a directive
    // only at the start of a line.
    bool lineStart = true;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            // The newline itself is kept, and the final branch then sets lineStart again.
            i = i == std::string::npos ? text.size() : i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            i = i == std::string::npos ? text.size() : i + 2;
            kept += ' ';
        } else if (c == '#' && lineStart) {
            // To the end of the line, and of the lines it continues with a backslash.
            while (i < text.size() && text[i] != '\n') {
                // A backslash also skips the character after it, so a backslash-newline does not
                // end the loop and the continued line is dropped too.
                i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
            }
        } else if (c == '"' || c == '\'') {
            // Only the quotes are kept, so a ";", brace or parenthesis inside a literal never
            // reaches the scan. The tokens of extern "C" are extern, then the two quotes.
            kept += c;
            for (++i; i < text.size() && text[i] != c; ++i) {
                // An escaped character is stepped over, so \" does not close the literal.
                i += text[i] == '\\' ? 1 : 0;
            }
            kept += c;
            ++i;
            lineStart = false;
        } else {
            kept += c;
            if (c == '\n') {
                lineStart = true;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                lineStart = false;
            }
            ++i;
        }
    }
    return kept;
}

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Words, numbers, "::" and single characters.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (isWordCharacter(text[i])) {
            const size_t start = i;
            while (i < text.size() && isWordCharacter(text[i])) {
                ++i;
            }
            found.push_back(text.substr(start, i - start));
        } else if (text.compare(i, 2, "::") == 0) {
            found.emplace_back("::");
            i += 2;
        } else {
            found.emplace_back(1, text[i++]);
        }
    }
    return found;
}

bool isIdentifier(const std::string& token)
{
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}

// Words before a parenthesis that name no function.
bool namesNoFunction(const std::string& word)
{
    static const std::set<std::string, std::less<>> kWords = {
        "if",       "for",     "while",     "switch",   "return",   "sizeof",        "static_assert",
        "alignas",  "alignof", "decltype",  "noexcept", "throw",    "catch",         "requires",
        "explicit", "typeid",  "constexpr", "co_await", "operator", "__attribute__", "static_cast"};
    // A word made only of capitals, digits and underscores is taken as a macro call, such as
    // EXPORT_API(.
    return kWords.contains(word) || std::all_of(word.begin(), word.end(), [](char c) {
               return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                      c == '_';
           }); // a macro
}

class HeaderScan {
public:
    HeaderScan(const std::string& text, std::string shownPath)
        : m_tokens(tokens(withoutCommentsAndLiterals(text)))
        , m_shownPath(std::move(shownPath))
    {
    }

    std::vector<PublicFunction> run()
    {
        // The file scope is not a class and is public, so free functions are recorded.
        m_scopes.push_back({false, {}, true});
        std::vector<std::string> statement;
        for (size_t i = 0; i < m_tokens.size();) {
            const std::string& token = m_tokens[i];
            Scope& scope = m_scopes.back();
            // Template parameter lists are skipped, so their "<", ">" and "=" defaults never join
            // the statement.
            if (token == "template" && next(i) == "<") {
                i = pastAngles(i + 1);
            } else if ((token == "__attribute__" || token == "alignas") && next(i) == "(") {
                i = pastBalanced(i + 1, "(", ")");
            } else if (scope.isClass && (token == "public" || token == "private" || token == "protected") &&
                       next(i) == ":") {
                scope.isPublic = token == "public";
                statement.clear();
                i += 2;
            } else if (token == ";") {
                statement.clear();
                ++i;
            } else if (token == "}") {
                // An unmatched "}" never pops the file scope.
                if (m_scopes.size() > 1) {
                    m_scopes.pop_back();
                }
                statement.clear();
                ++i;
            } else if (token == "{") {
                i = openBrace(i, statement);
                statement.clear();
            } else if (token == "(" && scope.isPublic && !statement.empty() && !contains(statement, "=") &&
                       statement.front() != "using" && statement.front() != "typedef") {
                const std::string name = functionName(statement, scope.name);
                // A member defined outside its class was recorded where the class declares it.
                const bool definedOutside = statement.size() >= 2 && statement[statement.size() - 2] == "::";
                if (name.empty() || definedOutside) {
                    statement.push_back(token);
                    ++i;
                    continue;
                }
                i = pastDeclaration(i, name);
                statement.clear();
            } else {
                statement.push_back(token);
                ++i;
            }
        }
        // m_found is moved out, so each HeaderScan serves one run, as publicFunctionsOf uses it.
        return std::move(m_found);
    }

private:
    // isClass decides whether name joins the qualified names. isPublic changes with access labels.
    struct Scope {
        bool isClass;
        std::string name;
        bool isPublic;
    };

    static bool contains(const std::vector<std::string>& words, std::string_view word)
    {
        return std::find(words.begin(), words.end(), word) != words.end();
    }

    const std::string& next(size_t i) const
    {
        // Past the end, the next token is empty, so comparisons with it simply fail.
        static const std::string kNone;
        return i + 1 < m_tokens.size() ? m_tokens[i + 1] : kNone;
    }

    // Past the bracket that closes the one at `i`.
    size_t pastBalanced(size_t i, std::string_view open, std::string_view close) const
    {
        // The token at i itself counts as the first opening. With no match, the scan returns the
        // end of the tokens.
        int depth = 0;
        for (; i < m_tokens.size(); ++i) {
            if (m_tokens[i] == open) {
                ++depth;
            } else if (m_tokens[i] == close && --depth == 0) {
                return i + 1;
            }
        }
        return i;
    }

    // Past a template parameter list starting at the "<" at `i` (parentheses inside skipped whole).
    size_t pastAngles(size_t i) const
    {
        int depth = 0;
        while (i < m_tokens.size()) {
            if (m_tokens[i] == "(") {
                // Parentheses are skipped whole, so a ">" in a default such as (a > b) is not
                // counted.
                i = pastBalanced(i, "(", ")");
                continue;
            }
            // For "<", "typename", "T", ">", depth goes 1, 1, 1, 0, and the scan stops just past
            // ">".
            depth += m_tokens[i] == "<" ? 1 : m_tokens[i] == ">" ? -1 : 0;
            ++i;
            if (depth == 0) {
                break;
            }
        }
        return i;
    }

    // A namespace, a class or an enumeration opens, or braces that hold no declarations.
    size_t openBrace(size_t i, const std::vector<std::string>& statement)
    {
        // Namespace and extern blocks open scopes that are public and add no qualifier.
        if (contains(statement, "namespace") || (!statement.empty() && statement.front() == "extern")) {
            m_scopes.push_back({false, {}, true});
            return i + 1;
        }
        const auto key = std::find_if(statement.rbegin(), statement.rend(), [](const std::string& word) {
            return word == "class" || word == "struct" || word == "union";
        });
        // An enum, a "(" (a function returning a struct) or an "=" (an initialised variable) rules
        // out a class body.
        if (key != statement.rend() && !contains(statement, "enum") && !contains(statement, "(") &&
            !contains(statement, "=")) {
            // The class's name: the last word before its bases that is not "final" (a macro that
            // marks its visibility comes first).
            std::string name = "?";
            // For "class EXPORT Foo final : public Bar {", the words after the keyword are EXPORT,
            // Foo and final, the scan stops at ":", and the name is Foo. An unnamed class keeps
            // "?".
            for (auto word = key.base(); word != statement.end() && *word != ":"; ++word) {
                if (isIdentifier(*word) && *word != "final") {
                    name = *word;
                }
            }
            // A class starts private. A struct or union starts public only inside a public scope,
            // and a later "public:" still opens it.
            m_scopes.push_back({true, name, *key != "class" && m_scopes.back().isPublic});
            return i + 1;
        }
        // Any other brace, such as an enum body, an initialiser or a non-public function body, is
        // skipped whole and pushes no scope.
        return pastBalanced(i, "{", "}");
    }

    // The function a statement that reaches a "(" declares, or empty.
    static std::string functionName(const std::vector<std::string>& statement, const std::string& className)
    {
        const auto keyword = std::find(statement.rbegin(), statement.rend(), "operator");
        if (keyword != statement.rend()) {
            std::string name = "operator";
            for (auto word = keyword.base(); word != statement.end(); ++word) {
                // A space goes only between two identifiers: "operator", "==" gives "operator==",
                // and "operator", "bool" gives "operator bool".
                name += (isIdentifier(*word) && isIdentifier(name.substr(name.size() - 1)) ? " " : "") + *word;
            }
            return name;
        }
        const std::string& last = statement.back();
        // A word that names no function still counts when it is the class's own name, such as the
        // constructor RGB( in class RGB.
        if (!isIdentifier(last) || (namesNoFunction(last) && last != className)) {
            return {};
        }
        return statement.size() >= 2 && statement[statement.size() - 2] == "~" ? "~" + last : last;
    }

    // Records the function whose parameter list starts at `i` and returns the position past its
    // declaration (its body, its initialisers, its "= 0").
    size_t pastDeclaration(size_t i, const std::string& name)
    {
        i = pastBalanced(i, "(", ")");
        // A destructor counts as noexcept unless a noexcept(false) follows.
        bool noexceptDeclared = name.starts_with("~");
        bool deleted = false;
        // The loop walks the qualifiers after the parameter list and stops at a body, a ";", a
        // constructor's initialisers or an "=".
        while (i < m_tokens.size() && m_tokens[i] != ";" && m_tokens[i] != "{" && m_tokens[i] != ":" &&
               m_tokens[i] != "=") {
            if (m_tokens[i] == "noexcept") {
                // noexcept(false) lets exceptions out.
                noexceptDeclared = next(i) != "(" || i + 2 >= m_tokens.size() || m_tokens[i + 2] != "false";
            }
            i = m_tokens[i] == "(" ? pastBalanced(i, "(", ")") : i + 1;
        }
        if (i < m_tokens.size() && m_tokens[i] == "=") {
            // "= delete" drops the function; "= 0" and "= default" still record it. Both tokens
            // are skipped.
            deleted = next(i) == "delete";
            i += 2;
        }
        if (i < m_tokens.size() && m_tokens[i] == ":") {
            while (i < m_tokens.size() && m_tokens[i] != "{") {
                // The parentheses of initialisers are skipped whole until the constructor's body.
                i = m_tokens[i] == "(" ? pastBalanced(i, "(", ")") : i + 1;
            }
        }
        if (i < m_tokens.size() && m_tokens[i] == "{") {
            i = pastBalanced(i, "{", "}");
        } else if (i < m_tokens.size() && m_tokens[i] == ";") {
            ++i;
        }
        if (!deleted) {
            std::string qualified;
            // Each enclosing class adds its name, outermost first, as in "Outer::Inner::name".
            for (const Scope& scope : m_scopes) {
                if (scope.isClass) {
                    qualified += scope.name + "::";
                }
            }
            m_found.push_back({m_shownPath + " " + qualified + name, noexceptDeclared});
        }
        return i;
    }

    std::vector<std::string> m_tokens;
    std::string m_shownPath;
    std::vector<Scope> m_scopes;
    std::vector<PublicFunction> m_found;
};

} // namespace

std::vector<PublicFunction> publicFunctionsOf(const std::string& text, const std::string& shownPath)
{
    return HeaderScan(text, shownPath).run();
}

std::vector<std::filesystem::path> installedHeaders(const std::filesystem::path& includeFolder)
{
    std::vector<std::filesystem::path> headers;
    // A missing folder makes the iterator throw std::filesystem::filesystem_error.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(includeFolder / "QuorImageSdk")) {
        const std::filesystem::path relative = entry.path().lexically_relative(includeFolder);
        // Every part of the relative path is checked, so a detail, fuzz or tests folder at any
        // depth excludes the files below it.
        const bool internal = std::any_of(relative.begin(), relative.end(), [](const std::filesystem::path& part) {
            return part == "detail" || part == "fuzz" || part == "tests";
        });
        if (entry.is_regular_file() && entry.path().extension() == ".h" && !internal) {
            headers.push_back(relative);
        }
    }
    // Sorting gives the same order on every run, whatever order the directory walk yields.
    std::sort(headers.begin(), headers.end());
    return headers;
}

} // namespace RoadTest
