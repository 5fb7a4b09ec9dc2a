@ECHO OFF
REM Lists a tar archive, compressed or not, page by page (q ends the list).
tar -tvf %1 | less
