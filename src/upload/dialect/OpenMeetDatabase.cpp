#include <kavvix/Error.h>
#include <kavvix/MeetDatabase.h>

#include "upload/dialect/SqlDialect.h"
#include "upload/dialect/StatementTimeout.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

#include <functional>

namespace Kavvix {

namespace {

[[noreturn]] void fail(const QString &description) {
    throw Error(Error::InvalidArgument, description);
}

QString decoded(QStringView text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

struct PostgresTarget {
    QString user;
    QString password;
    QString host; // a name, an address, or a Unix socket folder beginning with "/"
    int port = -1;
    QString dbname;
    int connectTimeoutSeconds = 5;
    int statementTimeoutMs = 5000;

    // For messages: everything but the password.
    QString shown() const {
        return QStringLiteral("postgresql://%1@%2%3/%4")
            .arg(user, host, port > 0 ? QStringLiteral(":%1").arg(port) : QString(), dbname);
    }
};

// A time-out of the URL: a whole number from 0 (no limit) to a day.
int timeoutValue(const QString &key, QStringView text, int perDay) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > perDay || !text.front().isDigit())
        fail(QStringLiteral("Malformed PostgreSQL URL: %1 \"%2\" is not a number from 0 to %3")
                 .arg(key, text)
                 .arg(perDay));
    return value;
}

int portNumber(QStringView text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535 || !text.front().isDigit())
        fail(QStringLiteral("Malformed PostgreSQL URL: port \"%1\" is not a number from 1 to "
                            "65535")
                 .arg(text));
    return port;
}

// postgresql://user[:password]@host[:port]/dbname[?host=...&port=...]
PostgresTarget parsePostgresUrl(const QString &url) {
    const auto malformed = [](const QString &why) {
        fail(QStringLiteral("Malformed PostgreSQL URL (%1); expected "
                            "postgresql://user[:password]@host[:port]/dbname")
                 .arg(why));
    };
    QStringView rest = QStringView(url).mid(url.indexOf(QLatin1String("://")) + 3);
    QStringView query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0 || slash + 1 == rest.size())
        malformed(QStringLiteral("no database name"));
    PostgresTarget target;
    target.dbname = decoded(rest.mid(slash + 1));
    if (target.dbname.contains(QLatin1Char('/')))
        malformed(QStringLiteral("the database name contains \"/\""));

    const QStringView authority = rest.left(slash);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        malformed(QStringLiteral("no user name"));
    const QStringView userInfo = authority.left(at);
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    target.user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
    if (colon >= 0)
        target.password = decoded(userInfo.mid(colon + 1));
    if (target.user.isEmpty())
        malformed(QStringLiteral("no user name"));

    QStringView hostPort = authority.mid(at + 1);
    if (hostPort.startsWith(QLatin1Char('['))) { // [IPv6 address]
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            malformed(QStringLiteral("unclosed \"[\" in the host"));
        target.host = hostPort.mid(1, close - 1).toString();
        hostPort = hostPort.mid(close + 1);
        if (!hostPort.isEmpty() && !hostPort.startsWith(QLatin1Char(':')))
            malformed(QStringLiteral("text after the host address"));
        if (!hostPort.isEmpty())
            target.port = portNumber(hostPort.mid(1));
    } else {
        const qsizetype portColon = hostPort.lastIndexOf(QLatin1Char(':'));
        target.host = decoded(portColon < 0 ? hostPort : hostPort.left(portColon));
        if (portColon >= 0)
            target.port = portNumber(hostPort.mid(portColon + 1));
    }

    for (QStringView item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = decoded(item.left(eq < 0 ? item.size() : eq));
        const QString value = eq < 0 ? QString() : decoded(item.mid(eq + 1));
        if (key == QLatin1String("host"))
            target.host = value;
        else if (key == QLatin1String("port"))
            target.port = portNumber(value);
        else if (key == QLatin1String("connect_timeout"))
            target.connectTimeoutSeconds = timeoutValue(key, value, 24 * 3600);
        else if (key == QLatin1String("statement_timeout"))
            target.statementTimeoutMs = timeoutValue(key, value, 24 * 3600 * 1000);
        else
            malformed(QStringLiteral("unsupported parameter \"%1\"").arg(key));
    }
    if (target.host.isEmpty())
        malformed(QStringLiteral("no host"));
    return target;
}

// Adds the connection, lets configure set it up and opens it; on failure the connection is
// removed again and the description names what was opened and the driver's reason.
QSqlDatabase addAndOpen(const QString &driver, const QString &connectionName,
                        const QString &shownName,
                        const std::function<void(QSqlDatabase &)> &configure,
                        const QString &probe = {}) {
    if (QSqlDatabase::contains(connectionName))
        fail(QStringLiteral("Cannot open meet database %1: the connection name \"%2\" is "
                            "already in use")
                 .arg(shownName, connectionName));
    if (!QSqlDatabase::isDriverAvailable(driver))
        fail(QStringLiteral("Cannot open meet database %1: the Qt SQL driver %2 is not "
                            "installed")
                 .arg(shownName, driver));
    QString reason;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
        configure(db);
        if (db.open()) {
            if (probe.isEmpty())
                return db;
            QSqlQuery check(db);
            if (check.exec(probe))
                return db;
            reason = check.lastError().text();
        } else {
            reason = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    fail(QStringLiteral("Cannot open meet database %1: %2").arg(shownName, reason.simplified()));
}

QSqlDatabase openPostgres(const QString &url, const QString &connectionName) {
    const PostgresTarget target = parsePostgresUrl(url);
    return addAndOpen(SqlDialect::driverOf(SqlDialect::Engine::PostgreSQL), connectionName,
                      target.shown(), [&](QSqlDatabase &db) {
                          db.setHostName(target.host);
                          if (target.port > 0)
                              db.setPort(target.port);
                          db.setUserName(target.user);
                          db.setPassword(target.password);
                          db.setDatabaseName(target.dbname);
                          db.setConnectOptions(StatementTimeout::connectOptions(
                              target.connectTimeoutSeconds, target.statementTimeoutMs));
                      });
}

// SQLite opens any file lazily; reading its catalogue shows at once whether it is a database.
QSqlDatabase openSqlite(const QString &path, const QString &connectionName) {
    return addAndOpen(
        SqlDialect::driverOf(SqlDialect::Engine::SQLite), connectionName, path,
        [&](QSqlDatabase &db) { db.setDatabaseName(path); },
        SqlDialect::openProbe(SqlDialect::Engine::SQLite));
}

} // namespace

bool isPostgresUrl(const QString &pathOrUrl) {
    return SqlDialect::engineNamedBy(pathOrUrl) == SqlDialect::Engine::PostgreSQL;
}

QSqlDatabase openMeetDatabase(const QString &pathOrUrl, const QString &connectionName) {
    if (pathOrUrl.trimmed().isEmpty())
        fail(QStringLiteral("No meet database given: expected an SQLite file path or "
                            "postgresql://user[:password]@host[:port]/dbname"));
    if (isPostgresUrl(pathOrUrl))
        return openPostgres(pathOrUrl, connectionName);
    const QFileInfo file(pathOrUrl);
    if (!file.exists())
        fail(QStringLiteral("Meet database file not found: %1").arg(pathOrUrl));
    if (!file.isFile())
        fail(QStringLiteral("Meet database %1 is not a file").arg(pathOrUrl));
    return openSqlite(pathOrUrl, connectionName);
}

QSqlDatabase createMeetDatabase(const QString &pathOrUrl, const QString &connectionName) {
    if (pathOrUrl.trimmed().isEmpty())
        fail(QStringLiteral("No meet database given: expected a new SQLite file path or "
                            "postgresql://user[:password]@host[:port]/dbname"));
    if (isPostgresUrl(pathOrUrl))
        return openPostgres(pathOrUrl, connectionName);
    if (QFileInfo::exists(pathOrUrl))
        fail(QStringLiteral("Cannot create meet database %1: it already exists; choose a new "
                            "file")
                 .arg(pathOrUrl));
    return openSqlite(pathOrUrl, connectionName);
}

} // namespace Kavvix
