/*
 * Dials through a serial modem by turning each command into a queue of actions (write a piece,
 * pause, wait for OK, mark the dial sent) that Next runs until it reaches one that must wait.
 * Replies reach Reply line by line through ReadReplies. An OK resumes the queue, and once the dial
 * is marked sent, call-progress replies become signals and may start Retry. Cancel stops both
 * timers, clears the queue and bumps generation_ so that a pending retry does nothing, then hangs
 * up synchronously and releases the port.
 */
#include "dialer.h"

#include <QSerialPort>
#include <QThread>

namespace qb::serial {

TDialer::TDialer(QObject *parent) : QObject(parent)
{
    stepTimer_.setSingleShot(true);
    replyTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &TDialer::Next);
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        Fail(QStringLiteral("The modem on %1 does not answer.").arg(PortName));
    });
}

TDialer::~TDialer() { Cancel(); }

bool TDialer::IsDialing() const { return port_ != nullptr; }

bool TDialer::Dial(const QString &number, QString *error)
{
    // Cancel first, so a dial already running is hung up and its port released before a second
    // port object is opened on the same name.
    Cancel();
    auto *port = new QSerialPort(PortName, this);
    port->setBaudRate(QSerialPort::Baud9600);
    if (!port->open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("The serial port %1 could not be opened: %2").arg(PortName, port->errorString());
        delete port;
        return false;
    }
    port_ = port;
    connect(port_, &QSerialPort::readyRead, this, &TDialer::ReadReplies);
    number_ = number;
    attempt_ = 0;
    buffer_.clear();
    lastError_.clear();
    actions_.clear();
    // Init then Config, each followed by a wait for OK; a blank string is skipped with no wait, so
    // with both blank the dial command is the first thing written.
    for (const QString &setup : {Modem.Init, Modem.Config}) {
        if (setup.trimmed().isEmpty())
            continue;
        QueueCommand(setup);
        actions_.append({TStep::ExpectOk, {}});
    }
    QueueDial();
    Next();
    return true;
}

void TDialer::QueueCommand(const QString &command)
{
    // A "~" between pieces becomes a Pause action and an empty piece queues no write, so
    // "+++~~~ATH0^M" gives write, pause, pause, pause, write.
    const QList<QByteArray> pieces = ModemPieces(command);
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            actions_.append({TStep::Pause, {}});
        if (!pieces[i].isEmpty())
            actions_.append({TStep::Write, pieces[i]});
    }
}

void TDialer::QueueDial()
{
    // The number is sent as typed; the modem skips what it does not dial.
    QueueCommand(Modem.Dial + number_ + Modem.DialTerm);
    actions_.append({TStep::Dialled, {}});
}

void TDialer::Next()
{
    // Writes run back to back. A Pause hands control to stepTimer_, whose timeout calls Next
    // again, while ExpectOk stops until Reply sees OK or replyTimer_ fails the dial. Dialled
    // counts the attempt and leaves the queue empty, so further progress comes only from replies.
    while (port_ && !actions_.isEmpty() && !waitingOk_) {
        const TAction a = actions_.takeFirst();
        switch (a.Step) {
        case TStep::Write:
            port_->write(a.Data);
            break;
        case TStep::Pause:
            stepTimer_.start(PauseMs);
            return;
        case TStep::ExpectOk:
            waitingOk_ = true;
            replyTimer_.start(ReplyTimeoutMs);
            return;
        case TStep::Dialled:
            dialled_ = true;
            ++attempt_;
            emit dialStarted();
            return;
        }
    }
}

void TDialer::ReadReplies()
{
    if (!port_)
        return;
    buffer_ += port_->readAll();
    int end;
    // port_ is checked on each pass because Reply can end in Cancel, which nulls port_ and so
    // stops the loop.
    while (port_ && (end = buffer_.indexOf('\n')) >= 0) {
        const QByteArray line = buffer_.left(end).trimmed();
        buffer_.remove(0, end + 1);
        if (!line.isEmpty())
            Reply(ParseModemReply(line), line);
    }
    // Replies may end with a carriage return alone.
    if (port_ && buffer_.endsWith('\r')) {
        const QByteArray line = buffer_.trimmed();
        buffer_.clear();
        if (!line.isEmpty())
            Reply(ParseModemReply(line), line);
    }
}

void TDialer::Reply(TModemReply reply, const QByteArray &line)
{
    // While a setup string waits for OK, only OK and ERROR matter; once nothing waits, replies
    // that come before the dial is marked sent are ignored.
    if (waitingOk_) {
        if (reply == TModemReply::Ok) {
            waitingOk_ = false;
            replyTimer_.stop();
            Next();
        } else if (reply == TModemReply::Error) {
            Fail(QStringLiteral("The modem refused the command (%1).").arg(QString::fromLatin1(line)));
        }
        // Echoes and anything else are skipped.
        return;
    }
    if (!dialled_)
        return;
    switch (reply) {
    case TModemReply::Connect:
        emit connected();
        break;
    case TModemReply::Voice:
        emit voice();
        break;
    case TModemReply::Busy:
        emit busy();
        Retry();
        break;
    case TModemReply::NoCarrier:
        Retry();
        break;
    case TModemReply::NoDialTone:
        emit noDialTone();
        Cancel();
        break;
    case TModemReply::Error:
        lastError_ = QStringLiteral("The modem answered ERROR.");
        emit error();
        if (AbortOnError)
            Cancel();
        else
            Retry();
        break;
    default:
        break;
    }
}

void TDialer::Retry()
{
    if (!port_)
        return;
    // dialled_ is cleared so replies during the pause are ignored. With the default MaxAttempts of
    // 99, the failure of attempt 99 emits tooManyTries instead of dialling again.
    dialled_ = false;
    if (attempt_ >= MaxAttempts) {
        emit tooManyTries();
        Cancel();
        return;
    }
    // The captured generation goes stale when Cancel runs (Dial also calls it), so a timer that
    // fires afterwards does not dial in a later session.
    QTimer::singleShot(RetryPauseMs, this, [this, generation = generation_] {
        if (generation != generation_ || !port_)
            return; // cancelled meanwhile
        emit retryEnded();
        QueueDial();
        Next();
    });
}

void TDialer::Fail(const QString &why)
{
    lastError_ = why;
    // The wait is cleared before Cancel so nothing resumes the queue; error is emitted while the
    // port is still open, with LastError already set.
    waitingOk_ = false;
    replyTimer_.stop();
    emit error();
    Cancel();
}

// Cancel uses this so the cancel and hang-up strings are fully written, pauses included, before
// the port closes; it also runs from the destructor, where a timer would never fire.
void TDialer::WriteBlocking(const QString &command)
{
    const QList<QByteArray> pieces = ModemPieces(command);
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            port_->waitForBytesWritten(PauseMs);
            QThread::msleep(PauseMs);
        }
        if (!pieces[i].isEmpty())
            port_->write(pieces[i]);
    }
    port_->waitForBytesWritten(PauseMs);
}

void TDialer::Cancel()
{
    stepTimer_.stop();
    replyTimer_.stop();
    actions_.clear();
    waitingOk_ = false;
    dialled_ = false;
    ++generation_;
    if (!port_)
        return;
    // port_ stays set during the writes because WriteBlocking uses it, and is cleared before
    // closing so IsDialing turns false and ReadReplies returns early. deleteLater is used because
    // Cancel can run inside the port's own readyRead handler.
    QSerialPort *port = port_;
    // Any key ends the dial; then the modem goes back to command mode and
    // hangs up.
    WriteBlocking(Modem.DialCancel);
    WriteBlocking(Modem.Hangup);
    port_ = nullptr;
    port->close();
    port->deleteLater();
}

} // namespace qb::serial
