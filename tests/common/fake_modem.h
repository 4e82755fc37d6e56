// A fake modem on a pseudo-terminal: the program opens the slave side as its
// serial port; the test reads the commands from the master side and answers
// each complete command line through a script. No telephone line involved.
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QStringList>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>

class FakeModem {
public:
    FakeModem()
    {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
            return;
        // Raw, so the commands arrive as sent.
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        slaveName_ = QString::fromLocal8Bit(name);
        // Keep the slave open so the master does not see a hang-up between
        // the program's opens.
        slave_ = slave;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
    }
    ~FakeModem()
    {
        notifier_.reset();
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    bool ok() const { return master_ >= 0 && !slaveName_.isEmpty(); }
    QString portName() const { return slaveName_; }

    // Every command line the program sent, without its carriage return.
    QStringList commands;
    // Everything the program sent.
    QByteArray received;
    // The reply to a command line; empty for none. By default OK to AT
    // commands.
    std::function<QByteArray(const QString &command)> Answer = [](const QString &c) {
        return c.startsWith(QLatin1String("AT")) ? QByteArray("OK") : QByteArray();
    };
    void Send(const QByteArray &line)
    {
        const QByteArray bytes = "\r\n" + line + "\r\n";
        [[maybe_unused]] auto n = ::write(master_, bytes.constData(), size_t(bytes.size()));
    }

private:
    void Read()
    {
        char buf[512];
        ssize_t n;
        while ((n = ::read(master_, buf, sizeof buf)) > 0) {
            received.append(buf, n);
            pending_.append(buf, n);
        }
        int end;
        while ((end = pending_.indexOf('\r')) >= 0) {
            const QString command = QString::fromLatin1(pending_.left(end)).trimmed();
            pending_.remove(0, end + 1);
            if (command.isEmpty())
                continue;
            commands << command;
            const QByteArray reply = Answer(command);
            if (!reply.isEmpty())
                Send(reply);
        }
    }

    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
    QByteArray pending_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
