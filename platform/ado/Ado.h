#pragma once

// platform/ado: our stand-in for the desktop's data components. Every subsystem reaches its database
// through this one API; nothing outside this folder talks to SQLite or ODBC.
//
// Objects and ownership
//   ado::Connection   "ADODB.Connection", made by Connection::Create() and shared (ConnectionPtr).
//   ado::Recordset    "ADODB.Recordset", made by Recordset::Create() and shared (RecordsetPtr).
//   ado::Field        one column of a recordset's current row, got from Recordset::GetField.
//   ado::Variant      one value: null, integer, double, date (ado::DateTime), text (UTF-8) or bytes.
//   ado::Error        an HRESULT-style code (Constants.h) and a description.
//
// Errors: no exception leaves the stand-in. Every operation that can fail returns false (or a null
// Variant, a null RecordsetPtr, -1) and keeps the failure as the object's GetLastError(); a Field
// keeps it on its recordset. The codes and texts are the desktop's (Error.cpp); database failures
// carry the database's own message as the description.
//
// Connections
//   Open(connection string, user, password) reads the string as the desktop would:
//     "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>"  and
//     "DRIVER=Microsoft Access Driver (*.mdb);DBQ=<file>;Exclusive=1;"   open the Access-kind
//         database, an SQLite 3 file (kinds 0 and 3). The file must exist; Exclusive=1 locks every
//         other connection out until Close; Exclusive=Process shares the file among the connections of
//         this process (readers at once, writers one at a time: the file is in WAL mode while they are
//         open and back in the rollback journal when the last closes) and keeps every other program
//         out; Exclusive=Readers keeps every other program out and lets further connections of this
//         process read beside the first, the file staying in the rollback journal (a reader holds off
//         a commit until its read is over). The database password is accepted and not checked.
//     "Provider=SQLOLEDB.1;...Initial Catalog=<db>;Data Source=<server>"  SQL Server through
//         unixODBC and the FreeTDS driver.
//     "Provider=MSDAORA.1;Data Source=<service>"  Oracle through the ODBC driver registered as "Oracle".
//     any other "DRIVER=..." or "DSN=..." string: to unixODBC as it stands.
//   Close, GetState (adStateOpen/adStateClosed), Execute(sql, &affected), BeginTrans/CommitTrans/
//   RollbackTrans (one level), OpenSchema(adSchemaTables | adSchemaColumns | adSchemaPrimaryKeys |
//   adSchemaIndexes, restrictions) with the OLE DB column names (TABLE_NAME, TABLE_TYPE, COLUMN_NAME,
//   PK_NAME, ...), RestrictToOwnDatabase (refuses ATTACH, pragmas and extensions: for a service that
//   runs its clients' statements), CreateDatabaseFile(path) for a new empty Access-kind file,
//   UpgradeFileFormat (rebuilds the tables of a file made by an earlier build, see below).
//
// The Access kind on SQLite behaves as Access did, and its files stay plain SQLite files that any SQLite
// tool can check and change: columns carry SQLite's own collations only.
//   - column types: VARCHAR/TEXT(n) and MEMO are text (a MEMO keeps "007" as text), DATE/DATETIME are
//     dates kept as "yyyy-MM-dd[ HH:mm:ss]" text and read back as dates, IMAGE/LONGBINARY are blobs,
//     INT/LONG integers, DOUBLE/FLOAT reals; fields report the matching type codes (adVarWChar,
//     adLongVarWChar, adDate, adLongVarBinary, adInteger, adDouble, ...);
//   - text compares without regard to ASCII case (NOCASE columns) and the statements run here sort it
//     with Chinese in pinyin (GBK) order (every ORDER BY term names the pinyin collation that each
//     connection registers); a date written in a text literal and compared with a column compares by
//     value ("2013-1-1" equals "2013-01-01"); dates are stored as "yyyy-MM-dd[ HH:mm:ss]";
//   - files of earlier builds named those collations in their columns; UpgradeFileFormat rebuilds such
//     tables (rows and indexes kept) and connections still read them until then;
//   - #y-m-d# and #m/d/y# date literals, SELECT TOP n, date(), time() and now() in local time;
//   - ALTER TABLE forms SQLite lacks: ADD CONSTRAINT ... PRIMARY KEY/UNIQUE (a unique index that the
//     schema rowsets report as the primary key), ALTER COLUMN (the table rebuilt with its rows and
//     indexes), ADD of a NOT NULL column (with a default for the rows there), DROP COLUMN of an
//     indexed column (its indexes dropped first), DROP CONSTRAINT; CREATE INDEX ... WITH PRIMARY;
//   - one statement per call: text after the first statement is refused; an ALTER TABLE with words its
//     form does not allow is refused whole with Access's syntax error.
//
// Recordsets (static, client-side: all rows in memory but blobs, which are read when asked for)
//   Open(statement, connection, adOpenStatic, adLockOptimistic, adCmdText) (a statement without rows
//   runs and leaves the recordset closed); Close; GetState;
//   IsEOF/IsBOF; MoveFirst/MoveNext/MovePrevious/MoveLast (moving away from a changed row writes it);
//   GetRecordCount; GetFieldCount; GetField(index | name without regard to case); GetCollect and
//   PutCollect by index or name (a value is converted to the column's type at once, as the database
//   would, or refused with kErrMultiStep); AddNew, Update (inserts into the statement's one table, or
//   changes exactly the current row: found by its rowid on SQLite, by its whole key, or by its short
//   values only when they single it out, else refused; a duplicate key fails), CancelUpdate, GetEditMode;
//   SetFilter("FIELD='x' AND N>1"); Save(bytes) and Load(bytes) in the recordset image format
//   (RecordsetImage.h) giving a detached, read-only copy; SetActiveConnection(nullptr) detaches.
//   Field: GetName, GetType, GetDefinedSize, GetActualSize, GetValue, PutValue, GetChunk(n) (reading
//   a whole blob shares its buffer), AppendChunk(bytes).
//   Blob cells of rows that come from one table (and can be found again: rowid on SQLite, the whole key
//   on ODBC) stay in the database until a value of theirs is asked for, and are let go again when the
//   recordset moves to another row: a whole-table copy holds one row's blobs at a time. Such a blob is
//   what the row holds when it is read; after its connection is closed it cannot be read (the error
//   kErrInvalidConnection); Save, and SetActiveConnection to another connection or none, read them all
//   first.
//
// Forward-only recordsets (adOpenForwardOnly) read their rows from the database one at a time as they
//   move: only the current row is held, its blobs included, so a copy of a whole table needs the memory
//   of one row. They are read-only; the record count is -1; MoveFirst works only before the first
//   MoveNext; MovePrevious, MoveLast, SetFilter and Save are refused. The rows cannot be read once their
//   connection is closed (kErrInvalidConnection). (The ODBC kind reads the whole result first.)
//
// Prepared queries (PreparedQuery): a statement with places ("?") prepared once on an Access-kind connection
//   and run again and again with other values, its rows read forward; a cell's text or bytes can be read in
//   place until the next run or move. Elsewhere Prepare fails with kErrFeatureNotAvailable. Like the rows of a
//   forward-only recordset, they cannot be read once their connection is closed (kErrInvalidConnection).
//
// Threads: an object is used by one thread at a time; it may pass from one thread to another between uses. A
//   connection lent to a thread (LendTo) refuses every other one until it is lent back, recordsets on it included.

#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/core/Constants.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/core/DateTime.h"
#include "platform/ado/core/Error.h"
#include "platform/ado/Field.h"
#include "platform/ado/PreparedQuery.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/core/Variant.h"
