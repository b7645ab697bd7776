/*
 * Turns error codes into message texts and throws them as Error. RaiseCode looks the text up in a
 * fixed table by linear search, while Raise takes the caller's own text. A code without an entry,
 * such as kErrTimeout, would leave RaiseCode with an empty description, so such codes are better
 * raised through Raise.
 */
#include "platform/ado/core/Error.h"

#include <array>
#include <utility>

namespace ado {
namespace {

struct CodeText {
    HResult code;
    const char* text;
};

// The texts the system shows for the codes the stand-in raises.
constexpr std::array kSystemTexts{
    CodeText{kErrPointer, "无效指针"},
    CodeText{kErrFail, "未指定的错误"},
    CodeText{kErrInvalidArg, "参数错误。"},
    CodeText{kErrTypeMismatch, "类型不匹配。"},
    CodeText{kErrInCommand, "SQL 语句中有错误。"},
    CodeText{kErrMultiStep, "多步 OLE DB 操作产生错误。请检查每一个 OLE DB 状态值，如果可用。没有工作被完成。"},
    CodeText{kErrIntegrity, "违反了完整性约束。"},
    CodeText{kErrNoCurrentRecord, "BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。"},
    CodeText{kErrFeatureNotAvailable, "对象或提供者不能执行所需的操作。"},
    CodeText{kErrItemNotFound, "在对应所需名称或序数的集合中，未找到项目。"},
    CodeText{kErrIllegalOperation, "在此上下文中不允许操作。"},
    CodeText{kErrObjectClosed, "对象关闭时，不允许操作。"},
    CodeText{kErrObjectOpen, "对象打开时，不允许操作。"},
    CodeText{kErrInvalidConnection, "连接无法用于执行此操作。在此上下文中它可能已被关闭或无效。"},
    CodeText{kErrDataFormat, "参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"},
    CodeText{kErrConnectionLent, "连接正由后台任务使用，此时不允许操作。"},
};

} // namespace

std::string SystemMessageOf(HResult code) {
    for (const CodeText& entry : kSystemTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return {};
}

// Throws on every path, as [[noreturn]] promises; callers rely on this to end functions without a
// return value.
void Raise(HResult code, std::string description) {
    throw Error(code, std::move(description));
}

void RaiseCode(HResult code) {
    throw Error(code, SystemMessageOf(code));
}

} // namespace ado
