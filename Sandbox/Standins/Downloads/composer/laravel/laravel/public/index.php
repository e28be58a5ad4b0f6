<?php echo "Laravel on PHP ", PHP_MAJOR_VERSION, "\n";
