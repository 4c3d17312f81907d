#pragma once
// The installation file: program folder + base name + ".install", an INI file written by
// the installer (a development one by scripts/run). It holds what differs per installation
// and must not be built into the program:
//   [Service]  Endpoint (the ISr SOAP address, ending in "/soap/ISr"), RetryCount
//   [Keys]     SettingsKey, ForcedVerificationKey, UpdatePublicKey
//   [Brand]    AliasBrandName (a former brand name that older settings files may hold; it
//              reads as "Pelsa")
// UpdatePublicKey is the base64 text of the raw 32-byte Ed25519 key that signs the program
// files the service hands out for the self-update.

#include <QString>

struct InstallSettings {
  QString endpoint = QStringLiteral("http://127.0.0.1:8717/soap/ISr");
  int retryCount = 3;
  QString settingsKey;
  QString forcedVerificationKey;
  QString updatePublicKey;
  QString aliasBrandName;
  // Send, connect and receive time-out of a service call.
  int timeoutMs = 100000;

  // The installation file's path.
  static QString filePath();
  // Reads an installation file. Raises a KwError when it is missing, unreadable or its
  // endpoint is not an http or https URL. RetryCount is kept within 1..10.
  static InstallSettings loadFrom(const QString &path);
  // Writes the file (development and tests).
  void saveTo(const QString &path) const;
};

// The program-wide settings: read from filePath() on first use (a KwError when missing);
// tests replace them with setInstallSettings.
InstallSettings installSettings();
void setInstallSettings(const InstallSettings &settings);
