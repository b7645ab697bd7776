/*
 * Reads one part of a zip archive in blocks through expat and passes its elements and text to the
 * subclass as they come. Parse drives the loop; expat calls the static handlers from inside
 * XML_ParseBuffer, and they find the object through the user data pointer. Finish and Refuse both
 * set m_stopped, which silences the element and text handlers and ends the loop, but only Refuse
 * makes the outcome Failed. The flags and the depth are not reset, so an object streams one part.
 */
#include "platform/office/XmlPartStream.h"

namespace office {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// No part of a workbook nests its elements this deep; the parser's own stack stays small.
constexpr int kMaxDepth = 64;
// Bytes of a part through which no element, text or comment came: one token that long is no workbook's,
// and the parser would hold it whole and scan it again with every block.
constexpr std::uint64_t kMaxSilentBytes = 4ull * 1024ull * 1024ull;

} // namespace

// The first reason wins: a later refusal changes neither text. A refusal after Finish is still
// recorded and turns the outcome into Failed.
void XmlPartStream::Refuse(std::string error, std::string cause) {
    if (!m_refused) {
        m_refused = true;
        m_error = std::move(error);
        m_cause = std::move(cause);
    }
    Stop();
}

// XML_FALSE makes the stop final, not a pause. Expat then reports an error from the running
// XML_ParseBuffer, which Parse must tell from broken XML.
void XmlPartStream::Stop() {
    if (!m_stopped) {
        m_stopped = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
}

void XMLCALL XmlPartStream::Start(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* s = static_cast<XmlPartStream*>(self);
    // Expat may still deliver an event after a stop, such as the end of an empty element; the
    // subclass must not see it.
    if (s->m_stopped) {
        return;
    }
    s->m_heard = true;
    if (++s->m_depth > kMaxDepth) {
        s->Refuse("elements nested too deep", kDamaged);
        return;
    }
    s->OnStart(LocalName(name), attributes);
}

void XMLCALL XmlPartStream::End(void* self, const XML_Char* name) {
    auto* s = static_cast<XmlPartStream*>(self);
    if (s->m_stopped) {
        return;
    }
    s->m_heard = true;
    --s->m_depth;
    s->OnEnd(LocalName(name));
}

// Expat may split one run of text over several calls, so a subclass joins the pieces. The view is
// not null-terminated and holds only during the call.
void XMLCALL XmlPartStream::Text(void* self, const XML_Char* text, int length) {
    auto* s = static_cast<XmlPartStream*>(self);
    if (!s->m_stopped) {
        s->m_heard = true;
        s->OnText(std::string_view(text, static_cast<std::size_t>(length)));
    }
}

void XMLCALL XmlPartStream::Other(void* self, const XML_Char*, const XML_Char*) {
    static_cast<XmlPartStream*>(self)->m_heard = true;
}

void XMLCALL XmlPartStream::Comment(void* self, const XML_Char*) {
    static_cast<XmlPartStream*>(self)->m_heard = true;
}

// A workbook's parts declare no document type: entities are where small files grow large.
void XMLCALL XmlPartStream::Doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<XmlPartStream*>(self)->Refuse("document type declared", kDamaged);
}

XmlPartStream::Outcome XmlPartStream::Parse(zip_t* zip, const std::string& part) {
    const zip_int64_t index = zip_name_locate(zip, part.c_str(), ZIP_FL_NOCASE);
    // Missing records no error, so the caller can decide whether the part is optional.
    if (index < 0) {
        return Outcome::Missing;
    }
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        Refuse("part unreadable: " + part, kDamaged);
        return Outcome::Failed;
    }
    m_parser = XML_ParserCreate(nullptr);
    if (m_parser == nullptr) {
        zip_fclose(file);
        Refuse("no parser", kDamaged);
        return Outcome::Failed;
    }
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Start, End);
    XML_SetCharacterDataHandler(m_parser, Text);
    XML_SetProcessingInstructionHandler(m_parser, Other);
    XML_SetCommentHandler(m_parser, Comment);
    XML_SetStartDoctypeDeclHandler(m_parser, Doctype);
    std::uint64_t silent = 0; // bytes fed since the last block that made an event
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, static_cast<int>(kChunk));
        if (buffer == nullptr) {
            Refuse("parser out of memory: " + part, kDamaged);
            break;
        }
        const zip_int64_t got = zip_fread(file, buffer, kChunk);
        if (got < 0) {
            Refuse("part damaged: " + part, kDamaged);
            break;
        }
        // The empty last block must still be parsed: it lets expat report elements left open.
        const bool last = got == 0;
        m_heard = false;
        if (XML_ParseBuffer(m_parser, static_cast<int>(got), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            if (!m_stopped) {
                Refuse(part + " is no XML: " + XML_ErrorString(XML_GetErrorCode(m_parser)), kDamaged);
            }
            break;
        }
        if (m_stopped || last) {
            break;
        }
        // With full blocks, 64 silent ones make exactly 4 MiB and pass; the 65th refuses.
        silent = m_heard ? 0 : silent + static_cast<std::uint64_t>(got);
        if (silent > kMaxSilentBytes) {
            Refuse("a token too long in " + part, kDamaged);
            break;
        }
    }
    XML_ParserFree(m_parser);
    m_parser = nullptr;
    zip_fclose(file);
    return m_refused ? Outcome::Failed : Outcome::Read;
}

} // namespace office
