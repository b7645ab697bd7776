#pragma once

#include <cstdint>

// The numeric codes of the stand-in, with the values the callers of the system pass and compare.
namespace ado {

using HResult = std::int32_t;

// Object state (Connection::GetState, Recordset::GetState).
inline constexpr long adStateClosed = 0;
inline constexpr long adStateOpen = 1;

// Cursor types, lock types and command types of Recordset::Open.
inline constexpr long adOpenForwardOnly = 0;
inline constexpr long adOpenKeyset = 1;
inline constexpr long adOpenDynamic = 2;
inline constexpr long adOpenStatic = 3;
inline constexpr long adLockReadOnly = 1;
inline constexpr long adLockPessimistic = 2;
inline constexpr long adLockOptimistic = 3;
inline constexpr long adLockBatchOptimistic = 4;
inline constexpr long adCmdText = 1;
inline constexpr long adCmdTable = 2;
inline constexpr long adCmdUnknown = 8;
inline constexpr long adOptionUnspecified = -1;

// Cursor location (kept for callers that set it; every recordset here is client-side).
inline constexpr long adUseServer = 2;
inline constexpr long adUseClient = 3;

// Schema rowsets of Connection::OpenSchema.
inline constexpr long adSchemaColumns = 4;
inline constexpr long adSchemaIndexes = 12;
inline constexpr long adSchemaTables = 20;
inline constexpr long adSchemaPrimaryKeys = 28;

// Field data types (the ADO DataTypeEnum codes that Field::GetType reports).
inline constexpr int adEmpty = 0;
inline constexpr int adSmallInt = 2;
inline constexpr int adInteger = 3;
inline constexpr int adSingle = 4;
inline constexpr int adDouble = 5;
inline constexpr int adCurrency = 6;
inline constexpr int adDate = 7;
inline constexpr int adBoolean = 11;
inline constexpr int adTinyInt = 16;
inline constexpr int adBigInt = 20;
inline constexpr int adBinary = 128;
inline constexpr int adChar = 129;
inline constexpr int adWChar = 130;
inline constexpr int adNumeric = 131;
inline constexpr int adDBDate = 133;
inline constexpr int adDBTime = 134;
inline constexpr int adDBTimeStamp = 135;
inline constexpr int adVarNumeric = 139;
inline constexpr int adVarChar = 200;
inline constexpr int adLongVarChar = 201;
inline constexpr int adVarWChar = 202;
inline constexpr int adLongVarWChar = 203;
inline constexpr int adVarBinary = 204;
inline constexpr int adLongVarBinary = 205;

// Error codes (HRESULTs) that the stand-in raises.
inline constexpr HResult kErrPointer = static_cast<HResult>(0x80004003);         // E_POINTER
inline constexpr HResult kErrFail = static_cast<HResult>(0x80004005);            // E_FAIL
inline constexpr HResult kErrInvalidArg = static_cast<HResult>(0x80070057);      // E_INVALIDARG
inline constexpr HResult kErrTypeMismatch = static_cast<HResult>(0x80020005);    // DISP_E_TYPEMISMATCH
inline constexpr HResult kErrInCommand = static_cast<HResult>(0x80040E14);       // DB_E_ERRORSINCOMMAND
inline constexpr HResult kErrMultiStep = static_cast<HResult>(0x80040E21);       // DB_E_ERRORSOCCURRED
inline constexpr HResult kErrIntegrity = static_cast<HResult>(0x80040E2F);       // DB_E_INTEGRITYVIOLATION
inline constexpr HResult kErrNoCurrentRecord = static_cast<HResult>(0x800A0BCD); // adErrNoCurrentRecord
inline constexpr HResult kErrFeatureNotAvailable = static_cast<HResult>(0x800A0CB3);
inline constexpr HResult kErrItemNotFound = static_cast<HResult>(0x800A0CC1);
inline constexpr HResult kErrIllegalOperation = static_cast<HResult>(0x800A0C93);
inline constexpr HResult kErrObjectClosed = static_cast<HResult>(0x800A0E78);
inline constexpr HResult kErrObjectOpen = static_cast<HResult>(0x800A0E79);
inline constexpr HResult kErrInvalidConnection = static_cast<HResult>(0x800A0E7D);
inline constexpr HResult kErrDataFormat = static_cast<HResult>(0x800A0BB9);  // adErrInvalidArgument
inline constexpr HResult kErrTimeout = static_cast<HResult>(0x80040E31);     // DB_E_ABORTLIMITREACHED
inline constexpr HResult kErrOutOfMemory = static_cast<HResult>(0x8007000E); // E_OUTOFMEMORY
// The connection is lent to another thread for a step of long work (adErrStillExecuting).
inline constexpr HResult kErrConnectionLent = static_cast<HResult>(0x800A0E7F);

} // namespace ado
