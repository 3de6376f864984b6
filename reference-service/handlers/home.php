<?php
// The service's front page, which the program's About box links to.
declare(strict_types=1);
header('Content-Type: text/html; charset=ISO-8859-1');
?>
<!DOCTYPE html>
<html><head><title>Tessivo</title></head>
<body style="font-family: sans-serif">
<h1>Tessivo</h1>
<p>Send your photos to your mobile phone as its screen background.</p>
<p>This is the local reference service of the Tessivo program.</p>
</body></html>
