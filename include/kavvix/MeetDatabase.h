#pragma once

#include <kavvix/export.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QtGlobal>

#include <memory>

// The queries of the shared module on the host's meet database (tables tblMeetInfo,
// tblEventInfo, tblDiveSheets; read only). Identifiers are bound as values, never pasted into
// the SQL text. A record set comes back scrollable and positioned before its first row, so
// first() tells whether it is empty and last() makes its row count known.
namespace Kavvix::modKavvix {

// The meet's events that are not combined events, by EventName: columns EventName, EventID.
// nullptr when the query fails.
KAVVIX_EXPORT std::unique_ptr<QSqlQuery> GetMeetEvents(const QString &sMeetID,
                                                       const QSqlDatabase &odbConn);

// MeetName of the meet's first row; a null name or no row gives the empty text, a failed
// query "Unknown".
KAVVIX_EXPORT QString GetMeetName(const QString &sMeetID, const QSqlDatabase &odbConn);

// The event's dive sheets (DivingOrder, DiveRound, DiveNum, DiveDD) by diving order, then
// round. An event identifier beginning with "CE" (case-sensitive) names a combined event and
// selects the dive sheets of every event of the meet whose CombinedEventID it is.
// nullptr when the query fails.
KAVVIX_EXPORT std::unique_ptr<QSqlQuery>
GetDiveSheets(const QString &sMeetID, const QString &sEventID, const QSqlDatabase &odbConn);

// The highest diving order of the event (same event rule as GetDiveSheets), rounded half to
// even; 0 when there are no dive sheets, the maximum is null, or the query fails.
KAVVIX_EXPORT qint16 GetLastDiver(const QString &sMeetID, const QString &sEventID,
                                  const QSqlDatabase &odbConn);

} // namespace Kavvix::modKavvix

namespace Kavvix {

// The one rule for telling a database URL from a file name: a text beginning with
// postgresql:// or postgres://, in any letter case, names a PostgreSQL database; anything
// else is an SQLite file path.
KAVVIX_EXPORT bool isPostgresUrl(const QString &pathOrUrl);

// Opens a meet database under connectionName:
//  - an SQLite file path (the file must exist; none is created), or
//  - postgresql://user[:password]@host[:port]/dbname, where a host beginning with "/"
//    (percent-encoded as %2F in the URL) or given as ?host=/dir names a Unix socket folder;
//    ?port= may also be given as a query item. A server that does not answer ends the wait:
//    ?connect_timeout=S (seconds, default 5) bounds connecting, ?statement_timeout=MS
//    (milliseconds, default 5000) bounds each statement of the meet queries.
// Throws Kavvix::Error with a one-line description when the text is malformed, the file is
// missing, the connection name is taken or the database cannot be opened.
KAVVIX_EXPORT QSqlDatabase openMeetDatabase(const QString &pathOrUrl,
                                            const QString &connectionName);

// Opens a database to write a new meet into: an SQLite file that is created here (refused
// when the path exists; ":memory:" gives a database in memory), or an existing PostgreSQL
// database named by URL, opened as openMeetDatabase does. Throws Kavvix::Error like it.
KAVVIX_EXPORT QSqlDatabase createMeetDatabase(const QString &pathOrUrl,
                                              const QString &connectionName);

// Throws Kavvix::Error naming the first table or column the upload reads that the database
// lacks ("Not a meet database: ..."), or why the database could not be read.
KAVVIX_EXPORT void requireMeetTables(const QSqlDatabase &db);

// Whether tblMeetInfo holds the meet. Throws Kavvix::Error when it cannot be read.
KAVVIX_EXPORT bool hasMeet(const QSqlDatabase &db, const QString &meetId);

} // namespace Kavvix
