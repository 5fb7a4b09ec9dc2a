@ECHO OFF
REM Lists the files a Debian package installs, page by page (q ends the list).
dpkg-deb -c %1 | less
