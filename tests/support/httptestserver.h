#pragma once
// A small HTTP server on a free loopback port for the download tests: it answers every GET
// with a 200 whose body comes as the test says (whole, trickling, announced larger than it
// is, or endless). It runs on the test's thread: it serves while the download under test
// waits in its event loop. Header only.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class HttpTestServer : public QObject {
public:
  struct Reply {
    QByteArray body;       // sent in pieces of `piece` bytes every intervalMs
    int piece = 1 << 16;   // bytes per step
    int intervalMs = 0;    // pause between pieces (0: as fast as the socket takes them)
    qint64 announced = -1; // Content-Length sent (-1: the body's size; -2: none)
    bool endless = false;  // repeats the body for ever (no Content-Length)
  };

  HttpTestServer() {
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::accept);
  }
  ~HttpTestServer() override {
    for (QTcpSocket *s : std::as_const(m_sockets))
      if (s)
        s->abort();
  }

  void setReply(const Reply &reply) { m_reply = reply; }
  QString url(const QString &path = QStringLiteral("/file")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
  }
  // Body bytes handed to sockets so far.
  qint64 sent() const { return m_sent; }

private:
  void accept() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
      m_sockets.append(socket);
      socket->setParent(this);
      auto request = std::make_shared<QByteArray>();
      connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
        request->append(socket->readAll());
        if (!request->contains("\r\n\r\n") || socket->property("answered").toBool())
          return;
        socket->setProperty("answered", true);
        answer(socket);
      });
    }
  }

  void answer(QTcpSocket *socket) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                      "Connection: close\r\n";
    const qint64 length = m_reply.announced == -1 ? m_reply.body.size() : m_reply.announced;
    if (!m_reply.endless && length >= 0)
      head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    socket->write(head + "\r\n");
    auto offset = std::make_shared<qint64>(0);
    auto *timer = new QTimer(socket);
    timer->setInterval(m_reply.intervalMs);
    QPointer<QTcpSocket> guard(socket);
    connect(timer, &QTimer::timeout, socket, [this, guard, timer, offset] {
      if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
        timer->stop();
        return;
      }
      // Keep the socket's own buffer small, so that what was sent is what the client had.
      if (guard->bytesToWrite() > 4 * m_reply.piece)
        return;
      if (!m_reply.endless && *offset >= m_reply.body.size()) {
        timer->stop();
        guard->disconnectFromHost();
        return;
      }
      QByteArray piece;
      if (m_reply.endless)
        piece = QByteArray(m_reply.piece, 'x');
      else
        piece = m_reply.body.mid(*offset, m_reply.piece);
      *offset += piece.size();
      m_sent += piece.size();
      guard->write(piece);
    });
    timer->start();
  }

  QTcpServer m_server;
  QList<QPointer<QTcpSocket>> m_sockets;
  Reply m_reply;
  qint64 m_sent = 0;
};
