/*
 * Translates desktop-style connection strings into a target: an SQLite file with its sharing
 * flags, or an attribute string for an ODBC driver. The text is first split into key and value
 * pairs, then the provider is tested before the driver, and the first matching rule decides.
 * Values passed on to ODBC are written back through OdbcAttribute, which quotes again what the
 * splitter had unquoted. Nothing here opens a database or reports an error; an unrecognised string
 * yields the target as constructed, and Connection::Open does the raising.
 */
#include "platform/ado/ConnectionString.h"

#include "platform/ado/sql/SqlLexer.h"

namespace ado {
namespace {

std::string Trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return {};
    }
    const std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && sql::EqualsNoCase(std::string_view(s).substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(const std::string& s, std::string_view part) {
    return sql::UpperAscii(s).find(sql::UpperAscii(part)) != std::string::npos;
}

// Keeps the pairs in the order written; lookups ignore case and take the first match, so the later
// values of a repeated key are seen only through List.
class Attributes {
public:
    explicit Attributes(const std::string& text) : m_list(ParseConnectionAttributes(text)) {}
    std::string Get(std::string_view key) const {
        for (const auto& [k, v] : m_list) {
            if (sql::EqualsNoCase(k, key)) {
                return v;
            }
        }
        return {};
    }
    // Get returns an empty string both for an absent key and for an empty value; this tells them
    // apart.
    bool Has(std::string_view key) const {
        for (const auto& [k, v] : m_list) {
            if (sql::EqualsNoCase(k, key)) {
                return true;
            }
        }
        return false;
    }
    const std::vector<std::pair<std::string, std::string>>& List() const { return m_list; }

private:
    std::vector<std::pair<std::string, std::string>> m_list;
};

std::string WithCredentials(std::string odbc, const std::string& user, const std::string& password) {
    if (!user.empty()) {
        odbc += OdbcAttribute("UID", user);
    }
    if (!password.empty()) {
        odbc += OdbcAttribute("PWD", password);
    }
    return odbc;
}

// "host", "host,port", "host\instance", "tcp:host,port", "(local)" and "." as SQL Server names them.
std::string FreeTdsServer(std::string source) {
    if (StartsWithNoCase(source, "tcp:")) {
        source = source.substr(4);
    }
    std::string port;
    // The port is cut off first so that the local names below compare alone: "tcp:.\SQL,1433"
    // becomes SERVER=localhost\SQL;PORT=1433;
    const std::size_t comma = source.find(',');
    if (comma != std::string::npos) {
        port = Trim(source.substr(comma + 1));
        source = Trim(source.substr(0, comma));
    }
    if (source.empty() || source == "." || sql::EqualsNoCase(source, "(local)")) {
        source = "localhost";
    } else if (source.rfind(".\\", 0) == 0 || StartsWithNoCase(source, "(local)\\")) {
        source = "localhost" + source.substr(source.find('\\'));
    }
    std::string out = OdbcAttribute("SERVER", source);
    if (!port.empty()) {
        out += OdbcAttribute("PORT", port);
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> ParseConnectionAttributes(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t eq = text.find('=', i);
        const std::size_t semi = text.find(';', i);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            // a part without "=" carries nothing
            if (semi == std::string::npos) {
                break;
            }
            i = semi + 1;
            continue;
        }
        std::string key = Trim(text.substr(i, eq - i));
        std::size_t j = eq + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) {
            ++j;
        }
        std::string value;
        // A quoted value may hold semicolons, and a doubled closing mark stands for one: {a;b}}c}
        // reads as a;b}c. Blanks inside the quotes are kept, while the plain form is trimmed.
        if (j < text.size() && (text[j] == '{' || text[j] == '"' || text[j] == '\'')) {
            const char close = text[j] == '{' ? '}' : text[j];
            ++j;
            while (j < text.size()) {
                if (text[j] == close) {
                    if (j + 1 < text.size() && text[j + 1] == close) {
                        value += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Text between the closing mark and the next semicolon is ignored; without a closing
            // mark the value has already run to the end of the text and the loop ends.
            const std::size_t next = text.find(';', j);
            i = next == std::string::npos ? text.size() : next + 1;
        } else {
            const std::size_t next = text.find(';', j);
            value = Trim(text.substr(j, next == std::string::npos ? std::string::npos : next - j));
            i = next == std::string::npos ? text.size() : next + 1;
        }
        if (!key.empty()) {
            out.emplace_back(std::move(key), std::move(value));
        }
    }
    return out;
}

std::string OdbcAttribute(const std::string& key, const std::string& value) {
    // A semicolon would end the attribute early and outer blanks would be trimmed on reading, so
    // such values go in braces with each closing brace doubled: a}b becomes {a}}b}.
    const bool brace = value.find_first_of(";{}") != std::string::npos || value != Trim(value);
    if (!brace) {
        return key + "=" + value + ";";
    }
    std::string braced = "{";
    for (char c : value) {
        braced += c;
        if (c == '}') {
            braced += '}';
        }
    }
    return key + "=" + braced + "};";
}

ConnectionTarget ResolveConnectionString(const std::string& text, const std::string& user,
                                         const std::string& password) {
    const Attributes a(text);
    ConnectionTarget target;
    const std::string provider = a.Get("Provider");
    const std::string driver = a.Get("Driver");
    // Only the prefix is compared, so the version number after it does not matter; user and
    // password are not passed on for a file.
    if (StartsWithNoCase(provider, "Microsoft.Jet.OLEDB") || StartsWithNoCase(provider, "Microsoft.ACE.OLEDB")) {
        target.backend = ConnectionTarget::Backend::Sqlite;
        target.path = a.Get("Data Source");
        target.exclusive = ContainsNoCase(a.Get("Mode"), "Exclusive");
        return target;
    }
    if (StartsWithNoCase(provider, "SQLOLEDB") || StartsWithNoCase(provider, "SQLNCLI") ||
        StartsWithNoCase(provider, "MSOLEDBSQL")) {
        target.backend = ConnectionTarget::Backend::Odbc;
        std::string odbc = "DRIVER=FreeTDS;" + FreeTdsServer(a.Get("Data Source"));
        if (!a.Get("Initial Catalog").empty()) {
            odbc += OdbcAttribute("DATABASE", a.Get("Initial Catalog"));
        }
        odbc += "ClientCharset=UTF-8;";
        target.odbc = WithCredentials(odbc, user, password);
        return target;
    }
    if (StartsWithNoCase(provider, "MSDAORA") || StartsWithNoCase(provider, "OraOLEDB")) {
        target.backend = ConnectionTarget::Backend::Odbc;
        target.odbc = WithCredentials(
            OdbcAttribute("DRIVER", kOracleOdbcDriver) + OdbcAttribute("DBQ", a.Get("Data Source")), user, password);
        return target;
    }
    // MSDASQL is OLE DB's bridge to ODBC, so it goes on to the driver and DSN rules like a string
    // without a provider; other names stop here.
    if (!provider.empty() && !StartsWithNoCase(provider, "MSDASQL")) {
        return target;
    }
    if (ContainsNoCase(driver, "Microsoft Access Driver")) {
        target.backend = ConnectionTarget::Backend::Sqlite;
        target.path = a.Get("DBQ");
        const std::string exclusive = Trim(a.Get("Exclusive"));
        // Process and Readers set exclusive as well as their own flag, while "1" sets exclusive
        // alone; other values leave all three false.
        target.withinProcess = sql::EqualsNoCase(exclusive, "Process");
        target.readersBeside = sql::EqualsNoCase(exclusive, "Readers");
        target.exclusive = exclusive == "1" || target.withinProcess || target.readersBeside;
        return target;
    }
    // Without a driver or a data source name ODBC has nothing to connect to; an empty string ends
    // here too.
    if (driver.empty() && !a.Has("DSN") && !a.Has("FILEDSN")) {
        return target;
    }
    // Any other ODBC data source: the attributes as they stand, the credentials as given.
    std::string odbc;
    // Credentials are left out of the copy and appended once at the end, where a non-empty
    // argument wins over the string's own UID or PWD.
    for (const auto& [k, v] : a.List()) {
        if (!sql::EqualsNoCase(k, "Provider") && !sql::EqualsNoCase(k, "UID") && !sql::EqualsNoCase(k, "PWD")) {
            odbc += OdbcAttribute(k, v);
        }
    }
    target.backend = ConnectionTarget::Backend::Odbc;
    target.odbc = WithCredentials(odbc, user.empty() ? a.Get("UID") : user, password.empty() ? a.Get("PWD") : password);
    return target;
}

} // namespace ado
